/*
 * Runs the listener and the io_context threads. Listen opens the acceptor on the first io_context;
 * Serve starts threads for the others, runs the first on the caller, and each accepted socket goes
 * round-robin to an io_context where its Session runs. Shutdown closes the acceptor, has the
 * registry close the sessions, waits for them and then drops the work guards so that Serve's
 * threads return; Stop ends every context at once. mu_ guards closing_, serve_error_ and threads_,
 * which several threads touch.
 */
#include "quorlith/http/http_server.h"

#include <algorithm>
#include <utility>

#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>

#include "quorlith/http/http_error.h"
#include "quorlith/http/session.h"

namespace quorlith::http {
namespace asio = boost::asio;
using asio::ip::tcp;
using boost::system::error_code;

namespace {

// Accept failures that say nothing about the listening socket itself.
bool IsTransient(const error_code& ec) {
  // These end one accept attempt only; OnAccept simply accepts again.
  return ec == asio::error::connection_aborted || ec == asio::error::connection_reset ||
         ec == asio::error::interrupted || ec == asio::error::try_again ||
         ec == asio::error::would_block;
}

// Out of descriptors or memory: retry after a pause instead of spinning.
bool IsExhaustion(const error_code& ec) {
  return ec == asio::error::no_descriptors || ec == asio::error::no_buffer_space ||
         ec == asio::error::no_memory ||
         ec == error_code(ENFILE, boost::system::system_category());
}

// Pause before retrying an accept that failed for lack of descriptors or memory.
constexpr std::chrono::milliseconds kExhaustionPause{50};

}  // namespace

HttpServer::HttpServer(Handler handler, unsigned threads) : handler_(std::move(handler)) {
  // hardware_concurrency may return 0; max keeps at least one thread.
  if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
  for (unsigned i = 0; i < threads; ++i) {
    // One thread per io_context: the sessions on it need no strand.
    contexts_.push_back(std::make_unique<asio::io_context>(1));
    // Context 0 gets no guard because the pending accept keeps it running; the others have no work
    // until a session lands on them, and without a guard their run() would return at once.
    if (i > 0) guards_.push_back(asio::make_work_guard(*contexts_.back()));
  }
}

HttpServer::~HttpServer() {
  // Stop first so that every run() returns and the joins below cannot block forever.
  Stop();
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    // Threads are swapped out under the lock and joined outside it, so a thread that needs mu_ is
    // not blocked by the join.
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
}

error_code HttpServer::Listen(uint16_t port) {
  error_code ec;
  acceptor_.emplace(*contexts_[0]);
  tcp::endpoint endpoint(asio::ip::address_v6::any(), port);
  acceptor_->open(endpoint.protocol(), ec);
  // With v6_only off, one IPv6 socket also accepts IPv4 connections.
  if (!ec) acceptor_->set_option(asio::ip::v6_only(false), ec);
  if (ec == asio::error::address_family_not_supported) {
    error_code ignored;
    acceptor_->close(ignored);
    endpoint = tcp::endpoint(asio::ip::address_v4::any(), port);
    ec = {};
    acceptor_->open(endpoint.protocol(), ec);
  }
  // reuse_address lets a restarted server bind a port whose old connections are still in
  // TIME_WAIT.
  if (!ec) acceptor_->set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor_->bind(endpoint, ec);
  if (!ec) acceptor_->listen(asio::socket_base::max_listen_connections, ec);
  // For port 0 the local endpoint tells which port the system chose.
  if (!ec) port_ = acceptor_->local_endpoint(ec).port();
  // A failed Listen leaves the acceptor closed, so Accept's is_open check makes Serve start no
  // accept.
  if (ec) {
    error_code ignored;
    acceptor_->close(ignored);
  }
  return ec;
}

error_code HttpServer::Serve() {
  {
    std::lock_guard lock(mu_);
    // Serve after Shutdown or Stop returns at once without starting threads.
    if (closing_) return MakeErrorCode(ServerError::kServerClosed);
    for (size_t i = 1; i < contexts_.size(); ++i) {
      threads_.emplace_back([ctx = contexts_[i].get()] { ctx->run(); });
    }
  }
  // Posted so that Accept, like every later use of the acceptor, runs on context 0's thread.
  asio::post(*contexts_[0], [this] { Accept(); });
  contexts_[0]->run();

  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mu_);
    threads.swap(threads_);
  }
  for (auto& t : threads) t.join();
  std::lock_guard lock(mu_);
  // serve_error_ is set only by Fail; any other way out of run() counts as a shutdown.
  return serve_error_ ? serve_error_ : MakeErrorCode(ServerError::kServerClosed);
}

void HttpServer::Accept() {
  if (!acceptor_ || !acceptor_->is_open()) return;
  // With 3 contexts, connections go to contexts 0, 1, 2, 0 and so on.
  asio::io_context& target = *contexts_[next_context_];
  next_context_ = (next_context_ + 1) % contexts_.size();
  // Accepting into target gives a socket bound to that io_context, so its Session runs on that
  // context's thread.
  acceptor_->async_accept(target, [this](const error_code& ec, tcp::socket socket) {
    OnAccept(ec, std::move(socket));
  });
}

void HttpServer::OnAccept(const error_code& ec, tcp::socket socket) {
  if (!ec) {
    auto session = std::make_shared<Session>(std::move(socket), handler_, registry_);
    const auto executor = session->executor();
    // Start runs on the session's own thread; the shared_ptr in the lambda keeps the session alive
    // until then.
    asio::post(executor, [session = std::move(session)] { session->Start(); });
    Accept();
    return;
  }
  {
    std::lock_guard lock(mu_);
    // Once closing, the error comes from BeginClose closing the acceptor and is not a failure.
    if (closing_) return;
  }
  if (IsTransient(ec)) {
    Accept();
    return;
  }
  if (IsExhaustion(ec)) {
    retry_timer_.emplace(*contexts_[0], kExhaustionPause);
    retry_timer_->async_wait([this](const error_code& wait_ec) {
      // A wait cancelled by BeginClose has an error and does not accept again.
      if (!wait_ec) Accept();
    });
    return;
  }
  Fail(ec);
}

void HttpServer::Fail(const error_code& ec) {
  std::lock_guard lock(mu_);
  serve_error_ = ec;
  // Stopping every context makes Serve's run() return, and Serve then reports serve_error_.
  for (auto& ctx : contexts_) ctx->stop();
}

void HttpServer::BeginClose() {
  {
    std::lock_guard lock(mu_);
    // A second call does nothing, so Shutdown may be called again after a missed deadline.
    if (closing_) return;
    closing_ = true;
  }
  // The acceptor and its timer belong to the first io_context's thread.
  asio::post(*contexts_[0], [this] {
    error_code ignored;
    if (acceptor_) acceptor_->close(ignored);
    if (retry_timer_) retry_timer_->cancel();
  });
}

error_code HttpServer::Shutdown(std::chrono::steady_clock::time_point deadline) {
  BeginClose();
  // Sessions are told to close after the acceptor is scheduled to close.
  registry_.Close();
  // On a missed deadline the guards stay, so the other threads keep serving the remaining
  // connections.
  if (!registry_.WaitEmpty(deadline)) return MakeErrorCode(ServerError::kDeadlineExceeded);
  std::lock_guard lock(mu_);
  guards_.clear();  // lets the other threads' run() return
  return {};
}

void HttpServer::Stop() {
  std::lock_guard lock(mu_);
  closing_ = true;
  // Stopped contexts abandon their pending operations; the destructor then joins the threads.
  for (auto& ctx : contexts_) ctx->stop();
}

}  // namespace quorlith::http
