// graph/drawing_lock.cpp
#include "graph/drawing_lock.h"

namespace graph {

// Hands out one process-wide recursive mutex, constructed thread-safely on first use.
std::recursive_mutex& drawing_mutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

}  // namespace graph
