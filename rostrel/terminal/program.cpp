/*
 * Drives a model from one thread around poll. Run draws once, then loops. Each pass sends pending
 * messages through Update and dispatches the commands that come back, and draws at most once per
 * kFrameInterval. poll then waits on the signal pipe, the inbox eventfd and the terminal input,
 * with a timeout taken from the next frame, timer or input deadline. Call commands run on detached
 * threads and report back through the shared Inbox, while tick commands wait in timers_ and are
 * resolved on the loop thread. Every exit goes through Finish, which restores the terminal.
 */
#include "rostrel/terminal/program.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <thread>

#include "rostrel/terminal/inbox.h"
#include "rostrel/terminal/key_decoder.h"
#include "rostrel/terminal/renderer.h"
#include "rostrel/terminal/signal_pipe.h"
#include "rostrel/terminal/terminal.h"

namespace tui {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// About 16.7 ms, which caps redraws near 60 per second.
constexpr auto kFrameInterval = std::chrono::microseconds(1'000'000 / 60);
// How long an unfinished escape sequence may wait for its rest; a lone ESC is
// the esc key once this has passed.
constexpr auto kEscapeWait = 40ms;
// A paste gets far longer than an escape sequence before it is flushed unfinished.
constexpr auto kPasteWait = 1000ms;

constexpr std::string_view kSetup = "\x1b[?25l\x1b[?2004h";     // hide cursor, paste on
constexpr std::string_view kRestore = "\x1b[?2004l\x1b[?25h";   // paste off, show cursor
constexpr std::string_view kInterrupted = "program was killed: program was interrupted";

class Loop {
 public:
  Loop(Model& model, const Terminal& terminal, SignalPipe& signals)
      : model_(model), terminal_(terminal), signals_(signals), inbox_(std::make_shared<Inbox>()) {}

  std::optional<std::string> Run();

 private:
  enum class End { kNone, kNormal, kInterrupted, kError };

  void Dispatch(const Cmd& cmd);
  End HandleMessages();
  End HandleSignals();
  End ReadInput();
  void TakeDueTimers(Clock::time_point now);
  void Draw();
  int PollTimeout(Clock::time_point now) const;
  std::optional<std::string> Finish(End end);

  Model& model_;
  const Terminal& terminal_;
  SignalPipe& signals_;
  std::shared_ptr<Inbox> inbox_;
  Renderer renderer_;
  KeyDecoder decoder_;
  std::deque<Msg> pending_;
  std::multimap<Clock::time_point, Cmd> timers_;
  Terminal::Size size_;
  bool input_open_ = true;
  Clock::time_point input_deadline_{};
  bool dirty_ = false;
  bool force_draw_ = false;
  std::string last_view_;
  Clock::time_point last_draw_{};
  std::string error_;
};

void Loop::Dispatch(const Cmd& cmd) {
  switch (cmd.kind()) {
    case Cmd::Kind::kNone:
      return;
    case Cmd::Kind::kBatch:
      for (const Cmd& inner : cmd.commands()) Dispatch(inner);
      return;
    case Cmd::Kind::kTick:
      // Timers are keyed by due time; commands due at the same time stay in insertion order in the
      // multimap.
      timers_.emplace(Clock::now() + cmd.delay(), cmd);
      return;
    case Cmd::Kind::kCall:
      // Its own thread, so that a slow command never holds up keys or drawing.
      std::thread([inbox = inbox_, cmd] {
        if (std::optional<Msg> msg = cmd.Resolve()) inbox->Push(std::move(*msg));
      }).detach();
      return;
  }
}

Loop::End Loop::HandleMessages() {
  while (!pending_.empty()) {
    Msg msg = std::move(pending_.front());
    pending_.pop_front();
    // QuitMsg ends the run before the model sees it, and messages queued after it are not handled.
    if (std::holds_alternative<QuitMsg>(msg)) return End::kNormal;
    Dispatch(model_.Update(msg));
    // Every update marks the view dirty; Draw later skips writing if the text turns out unchanged.
    dirty_ = true;
  }
  return End::kNone;
}

Loop::End Loop::HandleSignals() {
  // SIGTERM and SIGINT end the run at once, leaving any later signals in that batch unhandled. A
  // resize to a new size forces a full redraw, and a WindowSizeMsg is queued on every SIGWINCH,
  // even when the size is the same.
  for (const int sig : signals_.Drain()) {
    if (sig == SIGTERM) return End::kNormal;
    if (sig == SIGINT) return End::kInterrupted;
    if (sig == SIGWINCH) {
      const Terminal::Size size = terminal_.QuerySize();
      if (size.width != size_.width || size.height != size_.height) force_draw_ = true;
      size_ = size;
      pending_.push_back(WindowSizeMsg{size.width, size.height});
    }
  }
  return End::kNone;
}

Loop::End Loop::ReadInput() {
  char buf[4096];
  const ssize_t n = read(terminal_.input_fd(), buf, sizeof buf);
  if (n < 0) {
    // EINTR and EAGAIN mean there is nothing to read now, not a failure.
    if (errno == EINTR || errno == EAGAIN) return End::kNone;
    error_ = "error reading input: " + ErrnoText(errno);
    return End::kError;
  }
  if (n == 0) {  // end of input: keep running on timers and signals
    // The input fd is then left out of poll, since poll ignores -1, and any buffered partial key
    // is flushed.
    input_open_ = false;
    for (KeyMsg& key : decoder_.Flush()) pending_.push_back(std::move(key));
    return End::kNone;
  }
  for (KeyMsg& key : decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)))) {
    pending_.push_back(std::move(key));
  }
  if (decoder_.Pending()) {
    // The deadline moves on with each read that leaves bytes pending: a lone ESC with no follow-up
    // within 40 ms becomes "esc".
    input_deadline_ = Clock::now() + (decoder_.InPaste() ? kPasteWait : kEscapeWait);
  }
  return End::kNone;
}

void Loop::TakeDueTimers(Clock::time_point now) {
  // Fires every timer due by now, earliest first, and resolves each on the loop thread.
  while (!timers_.empty() && timers_.begin()->first <= now) {
    if (std::optional<Msg> msg = timers_.begin()->second.Resolve()) pending_.push_back(std::move(*msg));
    timers_.erase(timers_.begin());
  }
}

void Loop::Draw() {
  // View is called on every draw, but output is written only when its text changed or a redraw is
  // forced. last_draw_ is set either way, so skipped draws still pace the frames.
  std::string view = model_.View();
  dirty_ = false;
  last_draw_ = Clock::now();
  if (!force_draw_ && view == last_view_) return;
  // Invalidate makes the renderer erase the old frame and redraw every line.
  if (force_draw_) renderer_.Invalidate();
  force_draw_ = false;
  terminal_.Write(renderer_.Render(view, size_.width, size_.height));
  last_view_ = std::move(view);
}

int Loop::PollTimeout(Clock::time_point now) const {
  std::optional<Clock::time_point> wake;
  const auto consider = [&wake](Clock::time_point t) {
    if (!wake || t < *wake) wake = t;
  };
  // Picks the earliest of three times: the next frame slot (only when something needs drawing),
  // the first timer and the input deadline. With none of them, poll waits without limit.
  if (dirty_ || force_draw_) consider(last_draw_ + kFrameInterval);
  if (!timers_.empty()) consider(timers_.begin()->first);
  if (decoder_.Pending()) consider(input_deadline_);
  if (!wake) return -1;
  if (*wake <= now) return 0;
  // Round up, so that we never wake a little too early and spin.
  return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count());
}

std::optional<std::string> Loop::Run() {
  if (!inbox_->ok()) return "could not create an event fd: " + ErrnoText(errno);
  size_ = terminal_.QuerySize();
  terminal_.Write(kSetup);
  Dispatch(model_.Init());
  // The first WindowSizeMsg is queued only when the size query gave a positive width.
  if (size_.width > 0) pending_.push_back(WindowSizeMsg{size_.width, size_.height});
  // Shows the initial view before any message is handled.
  Draw();
  while (true) {
    if (const End end = HandleMessages(); end != End::kNone) return Finish(end);
    Clock::time_point now = Clock::now();
    // Draws only once a full frame interval has passed since the last draw; otherwise PollTimeout
    // wakes the loop when it has.
    if ((dirty_ || force_draw_) && now >= last_draw_ + kFrameInterval) Draw();

    pollfd fds[3] = {
        {signals_.fd(), POLLIN, 0},
        {inbox_->fd(), POLLIN, 0},
        {input_open_ ? terminal_.input_fd() : -1, POLLIN, 0},
    };
    const int ready = poll(fds, 3, PollTimeout(Clock::now()));
    if (ready < 0 && errno != EINTR) {
      error_ = "error waiting for input: " + ErrnoText(errno);
      return Finish(End::kError);
    }
    if (ready > 0) {
      // Signals are handled before input and inbox messages, so SIGINT or SIGTERM ends the run
      // without reading more keys.
      if (fds[0].revents & POLLIN) {
        if (const End end = HandleSignals(); end != End::kNone) return Finish(end);
      }
      if (fds[2].revents & (POLLIN | POLLHUP | POLLERR)) {
        if (const End end = ReadInput(); end != End::kNone) return Finish(end);
      }
      if (fds[1].revents & POLLIN) {
        for (Msg& msg : inbox_->TakeAll()) pending_.push_back(std::move(msg));
      }
    }
    now = Clock::now();
    TakeDueTimers(now);
    // An unfinished sequence or paste whose deadline has passed is decoded as it stands.
    if (decoder_.Pending() && now >= input_deadline_) {
      for (KeyMsg& key : decoder_.Flush()) pending_.push_back(std::move(key));
    }
  }
}

std::optional<std::string> Loop::Finish(End end) {
  // A normal end draws the final view once more; it stays on the screen.
  if (end == End::kNormal) Draw();
  // The renderer's tail moves the cursor off the frame before paste mode is switched off and the
  // cursor shown again.
  std::string tail = renderer_.Finish();
  tail += kRestore;
  terminal_.Write(tail);
  switch (end) {
    case End::kNormal:
    case End::kNone:
      return std::nullopt;
    case End::kInterrupted:
      return std::string(kInterrupted);
    case End::kError:
      break;
  }
  return error_;
}

}  // namespace

// Returns the error text when the terminal cannot be opened or the signal pipe reports an error;
// otherwise runs the loop on that terminal.
std::optional<std::string> Run(Model& model, const ProgramOptions& options) {
  Terminal::Opened opened = Terminal::Open(options);
  if (!opened.terminal) return opened.error;
  SignalPipe signals;
  if (!signals.error().empty()) return signals.error();
  Loop loop(model, *opened.terminal, signals);
  return loop.Run();
}

}  // namespace tui
