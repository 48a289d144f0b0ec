/*
 * Runs a loopback gRPC server on the generic callback API. Service makes one Call reactor per
 * incoming call. Each Call reads one message, decodes it, and, under State's mutex, records it,
 * counts it in flight and takes its answer from the rule script. The answer is then written and
 * the call finished. A hang instead parks the Call in State::held until release() or the
 * destructor answers it. FakeServer's methods read or change State only under that mutex, and the
 * wait_for_* methods block on the condition variable that each recorded request notifies.
 */
#include "fake_server.hpp"

#include <grpcpp/generic/async_generic_service.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace ptsl_fake {

// This is the only method answered by the script. A call on any other method is recorded and then
// ended with UNIMPLEMENTED.
constexpr char kMethod[] = "/ptsl.PTSL/SendGrpcRequest";

std::string describe(const Received& r) {
  std::string line = "request #" + std::to_string(r.seq) + " peer=" + r.peer;
  // The method is shown only when it differs from the served one.
  if (r.method != kMethod) line += " method=" + r.method;
  if (!r.decoded) {
    return line + " undecodable (" + r.decode_error + ") bytes=" + std::to_string(r.raw.size()) + " -> " + r.answer;
  }
  const RequestFields& f = r.fields;
  line += " command=" + std::to_string(f.command);
  line += " version=" + std::to_string(f.version) + "." + std::to_string(f.version_minor) + "." +
          std::to_string(f.version_revision);
  line += f.has_session_id ? " session_id=\"" + f.session_id + "\"" : " session_id=(none)";
  if (!f.task_id.empty()) line += " task_id=\"" + f.task_id + "\"";
  if (!f.versioned_request_header_json.empty()) line += " header_json=" + f.versioned_request_header_json;
  line += f.has_body ? " body=" + f.body : " body=(none)";
  return line + " -> " + r.answer;
}

namespace {

// Gives the answer in the script's words, as stored in Received::answer and printed after "->".
std::string describe(const Answer& a) {
  switch (a.kind) {
    case Answer::Kind::status: return "status " + std::to_string(a.status) + (a.text.empty() ? "" : " " + a.text);
    case Answer::Kind::error: return "error" + (a.text.empty() ? std::string() : " " + a.text);
    case Answer::Kind::raw: return "raw (" + std::to_string(a.text.size()) + " bytes)";
    case Answer::Kind::grpc_error: return "grpc " + std::to_string(a.code) + " " + a.text;
    case Answer::Kind::huge: return "huge " + std::to_string(a.size);
    case Answer::Kind::hang: return "hang (until released, then status 3 " + a.text + ")";
  }
  return "?";
}

}  // namespace

struct FakeServer::State {
  mutable std::mutex mutex;
  mutable std::condition_variable changed;
  std::deque<Rule> rules;
  std::vector<Received> received;
  // A parked call is not finished, so its reactor stays alive until send_released or cancel_held
  // answers it.
  std::vector<std::pair<Call*, std::string>> held;  // calls held by a hang, with their release body
  std::function<void(const Received&)> observer;
  // in_flight counts calls from their recording until their answer starts to go out. max_in_flight
  // is the highest value it has reached.
  int in_flight = 0;
  int max_in_flight = 0;
  // The count is raised before answer_for runs, so the first registration gets "session-1".
  int registrations = 0;
  bool stopping = false;
  int port = 0;
  std::unique_ptr<grpc::CallbackGenericService> service;
  std::unique_ptr<grpc::Server> server;

  // Picks the answer for a request: the first rule for its command or for any command.
  Answer answer_for(const Received& r) {
    // Undecodable requests use -1 as their command, so they match only rules that name no body and
    // no real command.
    const std::int32_t command = r.decoded ? r.fields.command : -1;
    for (auto it = rules.begin(); it != rules.end(); ++it) {
      if (it->command && *it->command != command) continue;
      // The erase is followed at once by a return, so the invalidated iterator is never used.
      // Rules are tried in the order they were added, and one-shot rules are used at most once.
      if (it->body && (!r.decoded || *it->body != r.fields.body)) continue;
      Answer a = it->answer;
      if (!it->always) rules.erase(it);
      return a;
    }
    if (r.decoded && command == 70) {
      return reply(3, "{\"session_id\":\"session-" + std::to_string(registrations) + "\"}");
    }
    // With no rule, the request's own body is echoed back, or an empty body if the request did not
    // decode.
    return reply(3, r.decoded ? r.fields.body : std::string());
  }
};

class FakeServer::Call : public grpc::ServerGenericBidiReactor {
 public:
  Call(std::shared_ptr<State> state, grpc::GenericCallbackServerContext* context)
      : state_(std::move(state)), context_(context) {
    hand_over();
    // The read starts as soon as the reactor exists. OnReadDone does the rest.
    StartRead(&request_);
  }

  void OnReadDone(bool ok) override {
    // Every reaction first passes through hand_over, so each step of a call is ordered after the
    // one before.
    hand_over();
    if (!ok) {
      // No message could be read, so nothing was counted in flight. Finish is therefore called
      // directly, not through respond().
      Finish(grpc::Status(grpc::StatusCode::INTERNAL, "no request message"));
      return;
    }
    Received r;
    r.peer = context_->peer();
    r.method = context_->method();
    std::vector<grpc::Slice> slices;
    (void)request_.Dump(&slices);
    // gRPC may deliver the message in several slices. They are joined into one contiguous string
    // for decoding.
    for (const auto& s : slices) r.raw.append(reinterpret_cast<const char*>(s.begin()), s.size());
    if (auto fields = decode_request(r.raw, &r.decode_error)) {
      r.decoded = true;
      r.fields = std::move(*fields);
    }

    Answer answer;
    std::function<void(const Received&)> observer;
    {
      std::lock_guard lock(state_->mutex);
      ++state_->in_flight;
      state_->max_in_flight = std::max(state_->max_in_flight, state_->in_flight);
      if (r.decoded && r.fields.command == 70) ++state_->registrations;
      // seq is taken from the count before the push, so it starts at 1. It restarts after reset()
      // clears the list.
      r.seq = state_->received.size() + 1;
      answer = state_->answer_for(r);
      // For another method the log shows gRPC code 12, which is UNIMPLEMENTED.
      r.answer = r.method == kMethod ? describe(answer) : "grpc 12 (unknown method)";
      state_->received.push_back(r);
      // The observer is copied and called only after the lock is released. Main's observer calls
      // max_in_flight(), which takes the same mutex.
      observer = state_->observer;
      // A hang parks this call with its release body, unless the destructor has already marked the
      // server as stopping.
      if (answer.kind == Answer::Kind::hang && !state_->stopping) {
        state_->held.emplace_back(this, answer.text);
      }
      // Wakes both wait_for_requests and wait_for_held.
      state_->changed.notify_all();
    }
    if (observer) observer(r);
    if (r.method != kMethod) {
      respond(grpc::Status(grpc::StatusCode::UNIMPLEMENTED, "unknown method " + r.method));
      return;
    }
    switch (answer.kind) {
      case Answer::Kind::status: send(encode_reply(answer.status, answer.text, {})); break;
      case Answer::Kind::error: send(encode_reply(answer.status, {}, answer.text)); break;
      case Answer::Kind::raw: send(answer.text); break;
      case Answer::Kind::grpc_error:
        respond(grpc::Status(static_cast<grpc::StatusCode>(answer.code), answer.text));
        break;
      case Answer::Kind::huge: {
        std::string body(answer.size, 'x');
        // The body becomes a JSON string of the requested size. For example, size 5 gives `"xxx"`,
        // and a size below 2 stays bare x's.
        if (body.size() >= 2) body.front() = body.back() = '"';
        send(encode_reply(3, body, {}));
        break;
      }
      // A held call stays counted in flight until release() or the destructor answers it.
      case Answer::Kind::hang: hand_over(); break;  // answered by release() or when the server stops
    }
  }

  // Answers a held call.
  void send_released(const std::string& body) {
    hand_over();
    send(encode_reply(3, body, {}));
  }
  void cancel_held() {
    hand_over();
    respond(grpc::Status(grpc::StatusCode::CANCELLED, "fake server stopping"));
  }

  // OnDone is the call's last reaction. The Call owns itself, so it is deleted here and gives up
  // its share of State.
  void OnDone() override {
    hand_over();
    delete this;
  }

 private:
  // The request leaves flight before its answer goes out, so the client's next request
  // can never be counted as overlapping this one.
  void leave_flight() {
    std::lock_guard lock(state_->mutex);
    --state_->in_flight;
  }
  void send(std::string bytes) {
    leave_flight();
    // The bytes and the ByteBuffer are members so that they outlive the asynchronous write started
    // below.
    reply_bytes_ = std::move(bytes);
    grpc::Slice slice(reply_bytes_.data(), reply_bytes_.size());
    reply_ = grpc::ByteBuffer(&slice, 1);
    hand_over();
    StartWriteAndFinish(&reply_, grpc::WriteOptions(), grpc::Status::OK);
  }
  void respond(const grpc::Status& status) {
    leave_flight();
    hand_over();
    Finish(status);
  }

  // A call's reactions run on different gRPC threads, one after the other; gRPC orders
  // them with its own synchronisation, which ThreadSanitizer cannot see (Debian's gRPC is
  // not instrumented). Taking one lock at each hand-over makes that order visible. The
  // lock is static (constant-initialised), so no thread writes it before another locks it.
  static void hand_over() { std::lock_guard lock(hand_over_mutex); }
  static inline std::mutex hand_over_mutex;

  // Each Call holds a share of State, so State lives while any call is still running.
  std::shared_ptr<State> state_;
  grpc::GenericCallbackServerContext* context_;
  grpc::ByteBuffer request_;
  grpc::ByteBuffer reply_;
  std::string reply_bytes_;
};

namespace {

class Service : public grpc::CallbackGenericService {
 public:
  // The Service keeps only a weak pointer because State owns the Service. A shared pointer here
  // would form a cycle and neither would ever be freed.
  explicit Service(std::weak_ptr<FakeServer::State> state) : state_(std::move(state)) {}
  grpc::ServerGenericBidiReactor* CreateReactor(grpc::GenericCallbackServerContext* context) override {
    return new FakeServer::Call(state_.lock(), context);
  }

 private:
  std::weak_ptr<FakeServer::State> state_;
};

}  // namespace

std::unique_ptr<FakeServer> FakeServer::start(int port) {
  std::unique_ptr<FakeServer> fake(new FakeServer());
  fake->state_ = std::make_shared<State>();
  State& s = *fake->state_;
  s.service = std::make_unique<Service>(fake->state_);
  grpc::ServerBuilder builder;
  // Oversized replies must still go out: refusing them is the client's receive limit's job.
  builder.SetMaxSendMessageSize(-1);
  // A port held by another listener is refused: gRPC's default (SO_REUSEPORT) would bind beside
  // one that allows it, another fake server among them, and take part of its connections.
  builder.AddChannelArgument(GRPC_ARG_ALLOW_REUSEPORT, 0);
  // gRPC writes the port it bound into s.port. A requested port of 0 gets a free one, and a failed
  // bind leaves 0.
  builder.AddListeningPort("127.0.0.1:" + std::to_string(port), grpc::InsecureServerCredentials(), &s.port);
  builder.RegisterCallbackGenericService(s.service.get());
  s.server = builder.BuildAndStart();
  // Returning nothing destroys `fake`. Its destructor finds no server and returns early.
  if (!s.server || s.port == 0) return nullptr;
  return fake;
}

FakeServer::~FakeServer() {
  // Held calls are taken and marked as stopping under the lock, then cancelled outside it, because
  // cancel_held takes the same mutex through leave_flight. Cancelling them first lets Shutdown
  // find them finished.
  std::vector<std::pair<Call*, std::string>> held;
  {
    std::lock_guard lock(state_->mutex);
    state_->stopping = true;
    held.swap(state_->held);
  }
  for (auto& [call, body] : held) call->cancel_held();
  if (!state_->server) return;  // it never started: the port could not be bound
  // Shutdown waits up to one second for calls still running, then cancels them. Wait returns once
  // the server has stopped.
  state_->server->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(1));
  state_->server->Wait();
}

int FakeServer::port() const { return state_->port; }

std::string FakeServer::target() const { return "ipv4:127.0.0.1:" + std::to_string(state_->port); }

void FakeServer::add(Rule rule) {
  std::lock_guard lock(state_->mutex);
  state_->rules.push_back(std::move(rule));
}

void FakeServer::reset() {
  std::lock_guard lock(state_->mutex);
  state_->rules.clear();
  state_->received.clear();
  // Calls still held stay counted, so the new maximum starts from the number currently in flight.
  state_->max_in_flight = state_->in_flight;
  state_->registrations = 0;
}

void FakeServer::on_request(std::function<void(const Received&)> observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

std::vector<Received> FakeServer::requests() const {
  std::lock_guard lock(state_->mutex);
  return state_->received;
}

std::size_t FakeServer::request_count() const {
  std::lock_guard lock(state_->mutex);
  return state_->received.size();
}

bool FakeServer::wait_for_requests(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  // The predicate guards against spurious wakeups. The result is false if the bound passes with
  // fewer requests recorded.
  return state_->changed.wait_for(lock, bound, [&] { return state_->received.size() >= n; });
}

bool FakeServer::wait_for_held(std::size_t n, std::chrono::milliseconds bound) const {
  std::unique_lock lock(state_->mutex);
  return state_->changed.wait_for(lock, bound, [&] { return state_->held.size() >= n; });
}

void FakeServer::release() {
  std::vector<std::pair<Call*, std::string>> held;
  {
    std::lock_guard lock(state_->mutex);
    // The swap empties the shared list under the lock. Each call is then answered outside it,
    // because send_released takes the mutex again.
    held.swap(state_->held);
  }
  for (auto& [call, body] : held) call->send_released(body);
}

int FakeServer::max_in_flight() const {
  std::lock_guard lock(state_->mutex);
  return state_->max_in_flight;
}

}  // namespace ptsl_fake
