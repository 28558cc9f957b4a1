/*
 * Gives the cleanup tests a started runtime, a client aimed at a loopback server and ready-made
 * stream events, so that a test supplies just the replies and checks the result.
 */
#pragma once
// A runtime, a cleanup client pointed at a loopback server, and the events of a streamed answer.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cleanup/cleanup_client.h"
#include "framework/loopback/http_server.h"
#include "framework/runtime/runtime.h"

namespace murmel::cleanup_test {

// The text goes into the JSON unescaped, so quotes, backslashes and newlines must come already
// escaped. The blank line at the end closes the event.
inline std::string sse_delta(std::string_view text) {
  return "data: {\"type\":\"response.output_text.delta\",\"delta\":\"" + std::string(text) + "\"}\n\n";
}

inline std::string sse_completed() { return "data: {\"type\":\"response.completed\",\"response\":{}}\n\n"; }

// A streamed answer of `text` in one delta.
inline vesk_loopback::HttpReply answer_reply(std::string_view text) {
  return vesk_loopback::sse_reply({sse_delta(text), sse_completed()});
}

struct RuntimeFixture : ::testing::Test {
  RuntimeFixture() {
    auto rt = vesk_runtime::Runtime::start();
    if (!rt) throw std::runtime_error(rt.error());
    runtime.emplace(std::move(*rt));
  }

  std::shared_ptr<const CleanupClient> client_for(const vesk_loopback::HttpServer& server,
                                                  std::string model = "test-model") {
    // The address is passed with a trailing "/", so build's trimming is exercised too.
    auto client = CleanupClient::build(runtime->handle(), server.url("/"), std::move(model), token);
    if (!client) throw std::runtime_error(client.error());
    return *client;
  }

  // Clients share this cell, so a token set later reaches their next request.
  SharedTokenCell token = make_token_cell("tok-1");
  std::optional<vesk_runtime::Runtime> runtime;
};

}  // namespace murmel::cleanup_test
