/*
 * Runs queued jobs one at a time, in posting order, on a detached thread. The owner's handle and
 * the thread share one State, whose mutex guards the queue and the ending flag. Destroying the
 * handle only sets the flag, and the thread leaves once the queue is empty.
 */
#include "core/http/file_thread.h"

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace quorvane::http {

struct FileThread::State {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> jobs;
    bool ending = false;
};

namespace {

void run_jobs(FileThread::State& state) {
    pthread_setname_np(pthread_self(), "qor-files");
    for (;;) {
        // Declared inside the loop so that whatever the job holds is released, outside the lock,
        // before the next wait.
        std::function<void()> job;
        {
            std::unique_lock lock(state.mutex);
            state.wake.wait(lock, [&] { return !state.jobs.empty() || state.ending; });
            if (state.jobs.empty()) return;
            job = std::move(state.jobs.front());
            state.jobs.pop_front();
        }
        // A job answers through what it holds; nothing may end the thread
        // with jobs still queued behind it.
        try {
            job();
        } catch (...) {
        }
    }
}

}  // namespace

std::shared_ptr<FileThread> FileThread::start() {
    auto state = std::make_shared<State>();
    try {
        // The captured pointer keeps State alive for a job that outlasts the FileThread.
        std::thread([state] { run_jobs(*state); }).detach();
    } catch (const std::system_error&) {
        return nullptr;
    }
    return std::shared_ptr<FileThread>(new FileThread(std::move(state)));
}

FileThread::~FileThread() {
    {
        std::lock_guard lock(state_->mutex);
        state_->ending = true;
    }
    state_->wake.notify_one();
}

void FileThread::post(std::function<void()> job) {
    {
        std::lock_guard lock(state_->mutex);
        state_->jobs.push_back(std::move(job));
    }
    state_->wake.notify_one();
}

}  // namespace quorvane::http
