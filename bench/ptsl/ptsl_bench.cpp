// Round-trip time of ptsl_send against the fake service on loopback, next to a bare gRPC
// generic unary call of the same request bytes on one channel kept open: the limit the library
// can approach. The two alternate call by call within each round; a round's ratio is the sum
// of its ptsl_send times over the sum of its bare times, and the bench prints the median ratio
// (and the median times per call). The difference is the library's own cost (its lock, the
// UTF-8 check, encoding, the readiness check, the decode and the reply copy). Goal: at most 1.2.
#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/rounds.hpp"
#include "fake_server.hpp"
#include "messages.hpp"
#include "ptsl.h"
#include "ptsl_testing.hpp"

namespace {

using clock_type = std::chrono::steady_clock;

const std::string kBody = R"({"track_names":["Dialog 1"],"enabled":true})";

class BareCall {
 public:
  explicit BareCall(const std::string& target) {
    grpc::ChannelArguments args;
    args.SetInt(GRPC_ARG_ENABLE_HTTP_PROXY, 0);
    args.SetInt(GRPC_ARG_USE_LOCAL_SUBCHANNEL_POOL, 1);
    channel_ = grpc::CreateCustomChannel(target, grpc::InsecureChannelCredentials(), args);
    stub_ = std::make_unique<grpc::GenericStub>(channel_);
    ptsl::ptsl::Request request;
    request.header.command = 38;
    request.header.version = 2026;
    request.header.session_id = "session-1";
    request.header.version_minor = 4;
    request.request_body_json = kBody;
    bytes_ = ptsl::ptsl::encode(request);
  }
  ~BareCall() {
    queue_.Shutdown();
    void* got = nullptr;
    bool ok = false;
    while (queue_.Next(&got, &ok)) {
    }
  }

  bool call() {
    grpc::Slice slice(bytes_.data(), bytes_.size());
    grpc::ByteBuffer request_buffer(&slice, 1);
    grpc::ByteBuffer response;
    grpc::Status status;
    grpc::ClientContext context;
    auto call = stub_->PrepareUnaryCall(&context, "/ptsl.PTSL/SendGrpcRequest", request_buffer, &queue_);
    call->StartCall();
    int tag = 0;
    call->Finish(&response, &status, &tag);
    void* got = nullptr;
    bool ok = false;
    queue_.Next(&got, &ok);
    return status.ok();
  }

 private:
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<grpc::GenericStub> stub_;
  grpc::CompletionQueue queue_;
  std::string bytes_;
};

bool ptsl_call() {
  size_t len = 0;
  int32_t is_error = 0;
  uint8_t* out = ptsl_send(38, reinterpret_cast<const uint8_t*>(kBody.data()), kBody.size(), &len, &is_error);
  const bool ok = out != nullptr && !is_error;
  ptsl_free(out, len);
  return ok;
}

double us_since(clock_type::time_point begin) {
  return std::chrono::duration<double, std::micro>(clock_type::now() - begin).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = zimbrel::bench::rounds_argument(argc, argv, 15);
  constexpr int calls = 500;  // pairs per round
  auto server = ptsl_fake::FakeServer::start();
  ptsl::testing::set_target(server->target());
  BareCall bare(server->target());
  // The first calls connect (and register); they are not part of the measure.
  if (!ptsl_call() || !bare.call()) {
    std::fprintf(stderr, "the fake service does not answer\n");
    return 1;
  }
  std::vector<double> ratios, ptsl_us, bare_us;
  long failed = 0;
  for (int r = 0; r < rounds; ++r) {
    double ours = 0, floor = 0;
    for (int i = 0; i < calls; ++i) {
      // Alternate which side goes first, call by call.
      for (int side = 0; side < 2; ++side) {
        const bool ours_now = (side == 0) == (i % 2 == 0);
        const auto begin = clock_type::now();
        const bool ok = ours_now ? ptsl_call() : bare.call();
        (ours_now ? ours : floor) += us_since(begin);
        failed += !ok;
      }
    }
    ratios.push_back(ours / floor);
    ptsl_us.push_back(ours / calls);
    bare_us.push_back(floor / calls);
  }
  ptsl::testing::drop_session();
  std::printf("ptsl_send against a bare gRPC generic unary call, %d rounds of %d call pairs, medians\n", rounds, calls);
  std::printf("  ptsl_send %.1f us, bare call %.1f us, ratio %.3f (failed calls: %ld)\n",
              zimbrel::bench::median(ptsl_us), zimbrel::bench::median(bare_us), zimbrel::bench::median(ratios), failed);
  std::printf("goal: ratio <= 1.2\n");
}
