#pragma once
// A thread of one exchange's own for the calls on its form-data files that
// may block: opening, reading and closing them. A file on a mount whose
// server stopped answering holds this thread for as long as the call
// blocks, and nothing else: not the engine's I/O thread, nor the pool that
// every exchange shares for name lookups.

#include <functional>
#include <memory>

namespace quorvane::http {

class FileThread {
  public:
    // None when no thread can be started.
    static std::shared_ptr<FileThread> start();
    // The thread ends once it has run the jobs posted so far. It is never
    // joined: the job it runs may never return.
    ~FileThread();
    FileThread(const FileThread&) = delete;
    FileThread& operator=(const FileThread&) = delete;

    // Runs `job` on the thread, after the jobs posted before it.
    void post(std::function<void()> job);

    struct State;

  private:
    explicit FileThread(std::shared_ptr<State> state) : state_(std::move(state)) {}
    std::shared_ptr<State> state_;
};

}  // namespace quorvane::http
