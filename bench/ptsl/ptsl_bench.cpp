// Round trips per second of ptsl_send against the fake service on loopback, next to a bare
// gRPC generic unary call of the same request bytes on one channel kept open: the limit
// the library can approach. The difference is the library's own cost (its lock, the UTF-8
// check, encoding, the readiness check, the decode and the reply copy).
#include <benchmark/benchmark.h>
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <cstdint>
#include <memory>
#include <string>

#include "fake_server.hpp"
#include "messages.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

const std::string kBody = R"({"track_names":["Dialog 1"],"enabled":true})";

ptsl_fake::FakeServer& server() {
  static auto* s = ptsl_fake::FakeServer::start().release();
  return *s;
}

void BM_PtslSend(benchmark::State& state) {
  ptsl::testing::set_target(server().target());
  size_t len = 0;
  int32_t is_error = 0;
  // The first request connects and registers; it is not part of the measure.
  ptsl_free(ptsl_send(38, reinterpret_cast<const uint8_t*>(kBody.data()), kBody.size(), &len, &is_error), len);
  for (auto _ : state) {
    uint8_t* out = ptsl_send(38, reinterpret_cast<const uint8_t*>(kBody.data()), kBody.size(), &len, &is_error);
    if (out == nullptr || is_error) state.SkipWithError("no reply");
    ptsl_free(out, len);
  }
  state.SetItemsProcessed(state.iterations());
  ptsl::testing::drop_session();
}
BENCHMARK(BM_PtslSend)->UseRealTime();

// `check_state`: ask the channel's state before each call, as the library's readiness
// check does (on this gRPC that alone changes the round-trip time noticeably).
void grpc_generic_unary(benchmark::State& state, bool check_state) {
  grpc::ChannelArguments args;
  args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
  args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
  auto channel = grpc::CreateCustomChannel(server().target(), grpc::InsecureChannelCredentials(), args);
  grpc::GenericStub stub(channel);
  grpc::CompletionQueue queue;

  ptsl::ptsl::Request request;
  request.header.command = 38;
  request.header.version = 2026;
  request.header.session_id = "session-1";
  request.header.version_minor = 4;
  request.request_body_json = kBody;
  const std::string bytes = ptsl::ptsl::encode(request);

  auto call_once = [&]() {
    if (check_state) channel->GetState(true);
    grpc::Slice slice(bytes.data(), bytes.size());
    grpc::ByteBuffer request_buffer(&slice, 1);
    grpc::ByteBuffer response;
    grpc::Status status;
    grpc::ClientContext context;
    auto call = stub.PrepareUnaryCall(&context, "/ptsl.PTSL/SendGrpcRequest", request_buffer, &queue);
    call->StartCall();
    int tag = 0;
    call->Finish(&response, &status, &tag);
    void* got = nullptr;
    bool ok = false;
    queue.Next(&got, &ok);
    return status.ok();
  };
  call_once();  // connects
  for (auto _ : state) {
    if (!call_once()) state.SkipWithError("call failed");
  }
  state.SetItemsProcessed(state.iterations());
  queue.Shutdown();
  void* got = nullptr;
  bool ok = false;
  while (queue.Next(&got, &ok)) {
  }
}
void BM_GrpcGenericUnary(benchmark::State& state) { grpc_generic_unary(state, false); }
void BM_GrpcGenericUnaryStateChecked(benchmark::State& state) { grpc_generic_unary(state, true); }
BENCHMARK(BM_GrpcGenericUnary)->UseRealTime();
BENCHMARK(BM_GrpcGenericUnaryStateChecked)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
