#pragma once
// Shared pieces of the client tests: a runtime to run coroutines on and a client that trusts the
// test CA.
#include <gtest/gtest.h>

#include <boost/asio/awaitable.hpp>

#include <chrono>

#include "framework/base/fatal.h"
#include "framework/loopback/test_ca.h"
#include "framework/loopback/ws_server.h"
#include "framework/runtime/runtime.h"
#include "framework/websocket/ws_client.h"

namespace vesk_websocket::testing {

using namespace std::chrono_literals;

class WsTest : public ::testing::Test {
 protected:
  WsTest() : runtime_(start_runtime()) {}

  static vesk_runtime::Runtime start_runtime() {
    vesk_runtime::RuntimeConfig config;
    config.thread_name = "ws-test";
    auto rt = vesk_runtime::Runtime::start(config);
    if (!rt) vesk::fatal("cannot start the test runtime: " + rt.error());
    return std::move(*rt);
  }

  // Runs `task` on the runtime and gives its value.
  template <class T>
  T run(boost::asio::awaitable<T> task) {
    auto out = runtime_.block_on(std::move(task));
    if (!out) ADD_FAILURE() << "the task ended without a value: " << vesk_runtime::to_string(out.error());
    return std::move(*out);
  }

  static WsClient client(bool trust_test_ca = true, bool system_roots = false) {
    ClientOptions options;
    options.tls.system_roots = system_roots;
    if (trust_test_ca) options.tls.extra_roots.push_back(vesk_loopback::test_ca().cert_pem);
    auto c = WsClient::create(options);
    if (!c) ADD_FAILURE() << c.error();
    return std::move(*c);
  }

  vesk_runtime::Runtime runtime_;
};

}  // namespace vesk_websocket::testing
