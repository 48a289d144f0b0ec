#include "session.hpp"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "addresses.hpp"
#include "base/never_destroyed.hpp"
#include "messages.hpp"
#include "registration_reply.hpp"
#include "runtime.hpp"

namespace ptsl {
namespace {

constexpr char kMethod[] = "/ptsl.PTSL/SendGrpcRequest";
constexpr std::int32_t kVersion = 2026;
constexpr std::int32_t kVersionMinor = 4;
constexpr std::int32_t kVersionRevision = 0;
constexpr std::string_view kRegistrationBody = R"({"company_name":"Tamberlin","application_name":"mornel"})";

// gRPC's name for the endpoint: the dns resolver with the loopback host name.
constexpr char kProductionTarget[] = "dns:///localhost:31416";

std::mutex g_target_mutex;
// Guarded by g_target_mutex. Never destroyed: a command may still connect while the process exits.
zimbrel::base::NeverDestroyed<std::string> g_target(kProductionTarget);

const char* code_name(grpc::StatusCode code) {
  switch (code) {
    case grpc::StatusCode::OK: return "Ok";
    case grpc::StatusCode::CANCELLED: return "Cancelled";
    case grpc::StatusCode::UNKNOWN: return "Unknown";
    case grpc::StatusCode::INVALID_ARGUMENT: return "InvalidArgument";
    case grpc::StatusCode::DEADLINE_EXCEEDED: return "DeadlineExceeded";
    case grpc::StatusCode::NOT_FOUND: return "NotFound";
    case grpc::StatusCode::ALREADY_EXISTS: return "AlreadyExists";
    case grpc::StatusCode::PERMISSION_DENIED: return "PermissionDenied";
    case grpc::StatusCode::RESOURCE_EXHAUSTED: return "ResourceExhausted";
    case grpc::StatusCode::FAILED_PRECONDITION: return "FailedPrecondition";
    case grpc::StatusCode::ABORTED: return "Aborted";
    case grpc::StatusCode::OUT_OF_RANGE: return "OutOfRange";
    case grpc::StatusCode::UNIMPLEMENTED: return "Unimplemented";
    case grpc::StatusCode::INTERNAL: return "Internal";
    case grpc::StatusCode::UNAVAILABLE: return "Unavailable";
    case grpc::StatusCode::DATA_LOSS: return "DataLoss";
    case grpc::StatusCode::UNAUTHENTICATED: return "Unauthenticated";
    default: return "Unknown";
  }
}

// A gRPC status as this library words it: its code, then its message.
TransportError status_error(grpc::StatusCode code, std::string_view message) {
  std::string text = "status: ";
  text += code_name(code);
  text += ", message: \"";
  text += message;
  text += '"';
  return TransportError{std::move(text)};
}

const char* state_name(grpc_connectivity_state state) {
  switch (state) {
    case GRPC_CHANNEL_IDLE: return "idle";
    case GRPC_CHANNEL_CONNECTING: return "connecting";
    case GRPC_CHANNEL_READY: return "ready";
    case GRPC_CHANNEL_TRANSIENT_FAILURE: return "connection failed";
    case GRPC_CHANNEL_SHUTDOWN: return "channel shut down";
  }
  return "unknown state";
}

// gRPC ends each connect attempt itself after its connect deadline, 20 s unless a test shortened it,
// and its pick-first policy makes one attempt on each address of the target, one after another: a
// connect on a working transport ends within that many deadlines. A channel still "idle" or
// "connecting" well past them waits on no server, but on gRPC's own threads (executor, resolver,
// timers), which do not run, as when a thread quota kept them from starting. gRPC does not start
// them again in that process.
constexpr std::chrono::milliseconds kGrpcConnectDeadline = std::chrono::seconds(20);
constexpr std::chrono::milliseconds kConnectMargin = std::chrono::seconds(10);
std::atomic<std::int64_t> g_connect_deadline_ms{0};  // gRPC's default unless a test set one
std::atomic<std::int64_t> g_connect_bound_ms{0};     // from the target's addresses unless a test set one

std::chrono::milliseconds connect_deadline() {
  const std::int64_t set = g_connect_deadline_ms.load(std::memory_order_relaxed);
  return set > 0 ? std::chrono::milliseconds(set) : kGrpcConnectDeadline;
}

// The bound on a connect to `target`: each of its addresses' deadlines and a margin.
std::chrono::milliseconds connect_bound(std::string_view target) {
  const std::int64_t set = g_connect_bound_ms.load(std::memory_order_relaxed);
  if (set > 0) return std::chrono::milliseconds(set);
  return static_cast<std::int64_t>(addresses_of(target)) * connect_deadline() + kConnectMargin;
}

// A channel's wait for its next state on the runtime's queue: its address is the wait's tag.
struct StateWatch {};

// The channels given up while they were still connecting, each with its state watch, which gRPC
// still holds on the runtime's queue and may yet end: none is destroyed before its watch's event
// has come, so nothing gRPC may touch goes, and the event is known for what it is wherever a wait
// on the queue meets it. Guarded by the session lock, which every wait on the queue holds.
struct Abandoned {
  struct Channel {
    std::shared_ptr<grpc::Channel> channel;
    std::unique_ptr<StateWatch> watch;
  };
  std::vector<Channel> channels;
  // What the connect given up last said, set as it is given up; cleared once the watch of one of
  // them ends: gRPC's threads run after all (as when the hosts file had no loopback name and a name
  // server took that long).
  std::optional<std::string> stalled;
};
Abandoned& abandoned() {
  static zimbrel::base::NeverDestroyed<Abandoned> held;  // gRPC may touch what it holds until the end
  return *held;
}

// Takes in the event of an abandoned channel's watch: that channel can go. False for any other tag.
bool abandoned_watch_ended(void* tag) {
  Abandoned& a = abandoned();
  const auto it = std::ranges::find_if(
      a.channels, [&](const Abandoned::Channel& c) { return static_cast<void*>(c.watch.get()) == tag; });
  if (it == a.channels.end()) return false;
  a.channels.erase(it);
  a.stalled.reset();
  return true;
}

enum class Waited { done, timed_out, shut_down };

// Waits on the queue for the event of `tag` until `deadline`, taking in the events of abandoned
// channels' watches on the way. Any other event is a fault of this library.
Waited wait_for(grpc::CompletionQueue& queue, void* tag, gpr_timespec deadline) {
  for (;;) {
    void* got = nullptr;
    bool ok = false;
    switch (queue.AsyncNext(&got, &ok, deadline)) {
      case grpc::CompletionQueue::SHUTDOWN: return Waited::shut_down;
      case grpc::CompletionQueue::TIMEOUT: return Waited::timed_out;
      case grpc::CompletionQueue::GOT_EVENT: break;
    }
    if (got == tag) return Waited::done;
    if (!abandoned_watch_ended(got)) throw std::logic_error("an event on the completion queue that nothing waits for");
  }
}

// Where a channel's connect stands once driven: settled (ready or failed), or still idle or
// connecting at the bound, its watch then still pending on the queue.
struct Settled {
  grpc_connectivity_state state;
  bool at_bound = false;
  std::chrono::steady_clock::duration waited{};
};

// Drives the channel until it is ready or has failed, asking it to connect when idle, for `bound`
// at most. On a working transport the bound is never reached: a connect ends, ready or failed,
// within gRPC's own connect deadline on each of the target's addresses.
Settled settle(grpc::Channel& channel, StateWatch& watch, grpc::CompletionQueue& queue,
               std::chrono::milliseconds bound) {
  const auto start = std::chrono::steady_clock::now();
  const gpr_timespec deadline =
      gpr_time_add(gpr_now(GPR_CLOCK_MONOTONIC), gpr_time_from_millis(bound.count(), GPR_TIMESPAN));
  grpc_connectivity_state state = channel.GetState(/*try_to_connect=*/true);
  while (state == GRPC_CHANNEL_IDLE || state == GRPC_CHANNEL_CONNECTING) {
    channel.NotifyOnStateChange(state, gpr_inf_future(GPR_CLOCK_MONOTONIC), &queue, &watch);
    switch (wait_for(queue, &watch, deadline)) {
      case Waited::timed_out: return {state, true, std::chrono::steady_clock::now() - start};
      case Waited::shut_down: return {GRPC_CHANNEL_SHUTDOWN};
      case Waited::done: break;
    }
    state = channel.GetState(/*try_to_connect=*/true);
  }
  return {state};
}

// What a connect given up says, and every connect after it until gRPC is seen to run again: the
// state it stayed in and how long it waited.
std::string stalled_text(grpc_connectivity_state state, std::chrono::steady_clock::duration waited) {
  const auto seconds = std::chrono::floor<std::chrono::seconds>(waited);
  return std::string("gRPC cannot run its threads in this process (a connect stayed \"") + state_name(state) +
         "\" for " + std::to_string(seconds.count()) + " s); restart the daemon to reach Pro Tools";
}

// What a connect given up before still says, if it is still the last word: the events of the
// watches given up that have come meanwhile are taken in first, without waiting (no event has no
// tag).
std::optional<std::string> still_stalled(grpc::CompletionQueue& queue) {
  if (!abandoned().stalled) return std::nullopt;
  (void)wait_for(queue, nullptr, gpr_inf_past(GPR_CLOCK_MONOTONIC));
  return abandoned().stalled;
}

}  // namespace

struct Session::Client {
  std::shared_ptr<grpc::Channel> channel;
  grpc::GenericStub stub;
  std::unique_ptr<StateWatch> watch = std::make_unique<StateWatch>();
  std::chrono::milliseconds bound;  // on each connect of the channel
  std::string given_up;             // what it said when it was given up

  Client(std::shared_ptr<grpc::Channel> ch, std::chrono::milliseconds b)
      : channel(std::move(ch)), stub(channel), bound(b) {}

  // Drives the channel as `settle` does; a channel still idle or connecting at the bound is given
  // up, kept with its pending watch, and the error says so.
  Outcome<grpc_connectivity_state> settle_or_give_up(grpc::CompletionQueue& queue) {
    if (!watch) return TransportError{given_up};
    const Settled settled = settle(*channel, *watch, queue, bound);
    if (!settled.at_bound) return settled.state;
    given_up = stalled_text(settled.state, settled.waited);
    Abandoned& a = abandoned();
    a.channels.push_back({channel, std::move(watch)});
    a.stalled = given_up;
    return TransportError{given_up};
  }
};

Session::Session(std::unique_ptr<Client> client) : client_(std::move(client)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

void set_connect_bound(std::chrono::milliseconds bound) {
  g_connect_bound_ms.store(std::max(bound, std::chrono::milliseconds::zero()).count(), std::memory_order_relaxed);
}

void set_connect_deadline(std::chrono::milliseconds deadline) {
  g_connect_deadline_ms.store(std::max(deadline, std::chrono::milliseconds::zero()).count(), std::memory_order_relaxed);
}

std::string session_target() {
  std::lock_guard lock(g_target_mutex);
  return *g_target;
}

void set_session_target(std::string target) {
  std::lock_guard lock(g_target_mutex);
  *g_target = target.empty() ? std::string(kProductionTarget) : std::move(target);
}

Outcome<Session> Session::connect() {
  grpc::CompletionQueue& queue = completion_queue(runtime());
  // Once a connect was given up, every later one fails at once, until gRPC is seen to run again.
  if (auto stalled = still_stalled(queue)) return TransportError{std::move(*stalled)};

  grpc::ChannelArguments args;
  // The daemon reads no proxy settings: without this, gRPC would route even loopback
  // calls through a proxy named in http_proxy or grpc_proxy, and every call would fail.
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // Each session owns its connection, so a new session never inherits one that a dropped
  // session left backing off after a failure.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  // gRPC's connect deadline on each address (its least time between two connects), left as it
  // is but where a test shortened it.
  if (g_connect_deadline_ms.load(std::memory_order_relaxed) > 0) {
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, static_cast<int>(connect_deadline().count()));
  }
  const std::string target = session_target();
  auto channel = grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), args);
  if (!channel) return TransportError{"transport error"};

  auto client = std::make_unique<Client>(std::move(channel), connect_bound(target));
  auto state = client->settle_or_give_up(queue);
  if (!state) return std::move(state.error());
  if (*state != GRPC_CHANNEL_READY) return TransportError{"transport error"};

  Session session(std::move(client));
  auto reply = session.send_inner(ptsl::CommandId::register_connection, kRegistrationBody);
  if (!reply) return std::move(reply.error());
  if (reply->is_error) {
    return TransportError{"RegisterConnection failed: " + reply->text};
  }
  std::string json_error;
  auto id = read_session_id(reply->text, json_error);
  if (!id) return TransportError{std::move(json_error)};
  session.session_id_ = std::move(*id);
  return session;
}

Outcome<Reply> Session::send_inner(ptsl::CommandId command, std::string_view body) {
  grpc::CompletionQueue& queue = completion_queue(runtime());

  ptsl::Request request;
  request.header.command = static_cast<std::int32_t>(command);
  request.header.version = kVersion;
  request.header.session_id = session_id_;
  request.header.version_minor = kVersionMinor;
  request.header.version_revision = kVersionRevision;
  request.request_body_json.assign(body);
  const std::string bytes = ptsl::encode(request);

  auto state = client_->settle_or_give_up(queue);
  if (!state) return std::move(state.error());  // the session is dropped, its channel given up
  if (*state != GRPC_CHANNEL_READY) {
    return status_error(grpc::StatusCode::UNKNOWN, std::string("Service was not ready: ") + state_name(*state));
  }

  grpc::Slice slice(bytes.data(), bytes.size());
  grpc::ByteBuffer request_buffer(&slice, 1);
  grpc::ByteBuffer response_buffer;
  grpc::Status status;
  grpc::ClientContext context;
  auto call = client_->stub.PrepareUnaryCall(&context, kMethod, request_buffer, &queue);
  call->StartCall();
  int tag = 0;
  call->Finish(&response_buffer, &status, &tag);
  // However long it takes: a service that never answers holds the call, and the session lock.
  if (wait_for(queue, &tag, gpr_inf_future(GPR_CLOCK_MONOTONIC)) != Waited::done) {
    return status_error(grpc::StatusCode::INTERNAL, "completion queue failed");
  }
  if (!status.ok()) return status_error(status.error_code(), status.error_message());

  std::vector<grpc::Slice> slices;
  if (!response_buffer.Valid() || !response_buffer.Dump(&slices).ok()) {
    return status_error(grpc::StatusCode::INTERNAL, "no reply message");
  }
  std::string reply_bytes;
  reply_bytes.reserve(response_buffer.Length());
  for (const grpc::Slice& s : slices) {
    reply_bytes.append(reinterpret_cast<const char*>(s.begin()), s.size());
  }

  std::string decode_error;
  auto response = ptsl::decode_response(reply_bytes, decode_error);
  if (!response) return status_error(grpc::StatusCode::INTERNAL, "failed to decode the reply: " + decode_error);
  Reply reply;
  reply.is_error = !ptsl::is_success(*response);
  reply.text = reply.is_error ? std::move(response->response_error_json) : std::move(response->response_body_json);
  if (reply.text.empty()) reply.text = "{}";
  return reply;
}

}  // namespace ptsl
