#pragma once

// Force-included by the fuzz preset only. libc++ gained std::jthread in version 18; the fuzz build
// uses libc++ 16, and the harness (linked through the report) runs its worker threads as
// jthreads. This adds the part of jthread it uses (start, join on destruction, move) to older
// libc++ and nothing otherwise. Remove once the harness no longer needs jthread or libc++ 18 is
// the one in use.

#if defined(__cplusplus) && __has_include(<version>)
#include <version>
#if defined(_LIBCPP_VERSION) && _LIBCPP_VERSION < 180000

#include <thread>
#include <utility>

namespace std {

class jthread {
public:
    jthread() noexcept = default;
    template <class F, class... Args>
    explicit jthread(F&& f, Args&&... args)
        : thread_(std::forward<F>(f), std::forward<Args>(args)...) {}
    jthread(jthread&&) noexcept = default;
    jthread& operator=(jthread&& other) noexcept {
        if (thread_.joinable()) thread_.join();
        thread_ = std::move(other.thread_);
        return *this;
    }
    ~jthread() {
        if (thread_.joinable()) thread_.join();
    }

    bool joinable() const noexcept { return thread_.joinable(); }
    void join() { thread_.join(); }

private:
    thread thread_;
};

}  // namespace std

#endif
#endif
