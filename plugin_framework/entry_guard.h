// plugin_framework/entry_guard.h
// No exception leaves a plug-in through one of its C entry points: each
// entry's body runs inside guarded(), which turns an escaped exception into
// the entry's failure value.
#pragma once

namespace framework {

template <typename Body>
auto guarded(Body body, decltype(body()) failed) noexcept {
    try {
        return body();
    } catch (...) {
        return failed;
    }
}

template <typename Body>
void guarded(Body body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace framework
