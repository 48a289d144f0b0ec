#include "session.hpp"

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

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

// gRPC's connect deadline on each address, unless a test shortened it.
std::atomic<std::int64_t> g_connect_deadline_ms{0};

// A channel's wait for its next state on the runtime's queue: its address is the wait's tag.
struct StateWatch {};

// Drives the channel until it is ready or has failed, asking it to connect when idle. gRPC ends a
// connect itself, ready or failed, once its threads run (runtime.hpp): it gives each address it
// tries its connect deadline.
grpc_connectivity_state settle(grpc::Channel& channel, StateWatch& watch, Runtime& rt) {
  grpc_connectivity_state state = channel.GetState(/*try_to_connect=*/true);
  while (state == GRPC_CHANNEL_IDLE || state == GRPC_CHANNEL_CONNECTING) {
    channel.NotifyOnStateChange(state, gpr_inf_future(GPR_CLOCK_MONOTONIC), &completion_queue(rt), &watch);
    if (wait_for(rt, &watch, gpr_inf_future(GPR_CLOCK_MONOTONIC)) != Waited::done) return GRPC_CHANNEL_SHUTDOWN;
    state = channel.GetState(/*try_to_connect=*/true);
  }
  return state;
}

}  // namespace

struct Session::Client {
  std::shared_ptr<grpc::Channel> channel;
  grpc::GenericStub stub;
  StateWatch watch;

  explicit Client(std::shared_ptr<grpc::Channel> ch) : channel(std::move(ch)), stub(channel) {}
};

Session::Session(std::unique_ptr<Client> client) : client_(std::move(client)) {}
Session::Session(Session&&) noexcept = default;
Session& Session::operator=(Session&&) noexcept = default;
Session::~Session() = default;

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
  Runtime& rt = runtime();
  // A connect would never end where gRPC's threads do not run: it fails at once, until they do.
  if (auto stalled = grpc_stalled(rt)) return TransportError{std::move(*stalled)};

  grpc::ChannelArguments args;
  // The daemon reads no proxy settings: without this, gRPC would route even loopback
  // calls through a proxy named in http_proxy or grpc_proxy, and every call would fail.
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  // Each session owns its connection, so a new session never inherits one that a dropped
  // session left backing off after a failure.
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  // gRPC's connect deadline on each address: the least time it gives a connect attempt before it
  // gives the attempt up (20 s), left as it is but where a test shortened it.
  if (const std::int64_t deadline = g_connect_deadline_ms.load(std::memory_order_relaxed); deadline > 0) {
    args.SetInt(GRPC_ARG_MIN_RECONNECT_BACKOFF_MS, static_cast<int>(deadline));
  }
  const std::string target = session_target();
  auto channel = grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), args);
  if (!channel) return TransportError{"transport error"};

  auto client = std::make_unique<Client>(std::move(channel));
  if (settle(*client->channel, client->watch, rt) != GRPC_CHANNEL_READY) return TransportError{"transport error"};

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
  Runtime& rt = runtime();

  ptsl::Request request;
  request.header.command = static_cast<std::int32_t>(command);
  request.header.version = kVersion;
  request.header.session_id = session_id_;
  request.header.version_minor = kVersionMinor;
  request.header.version_revision = kVersionRevision;
  request.request_body_json.assign(body);
  const std::string bytes = ptsl::encode(request);

  if (const auto state = settle(*client_->channel, client_->watch, rt); state != GRPC_CHANNEL_READY) {
    return status_error(grpc::StatusCode::UNKNOWN, std::string("Service was not ready: ") + state_name(state));
  }

  grpc::Slice slice(bytes.data(), bytes.size());
  grpc::ByteBuffer request_buffer(&slice, 1);
  grpc::ByteBuffer response_buffer;
  grpc::Status status;
  grpc::ClientContext context;
  auto call = client_->stub.PrepareUnaryCall(&context, kMethod, request_buffer, &completion_queue(rt));
  call->StartCall();
  int tag = 0;
  call->Finish(&response_buffer, &status, &tag);
  // However long it takes: a service that never answers holds the call, and the session lock.
  if (wait_for(rt, &tag, gpr_inf_future(GPR_CLOCK_MONOTONIC)) != Waited::done) {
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
