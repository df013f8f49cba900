// platform/uikit/clipboard.h
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "platform/uikit/export.h"

// The text clipboard the edit controls copy to and paste from, in CP932.
// Built in it is a process-local store (what headless runs use); the Qt
// binding installs one over the system clipboard.
namespace platform::uikit::clipboard {

class UIKIT_API Provider {
public:
    virtual ~Provider();
    // The clipboard's text, or nothing when it holds no text.
    virtual std::optional<std::string> text() = 0;
    virtual void set_text(std::string_view cp932) = 0;
};

// Installs a provider (nullptr restores the built-in store); returns the previous one.
UIKIT_API Provider* set_provider(Provider* provider);
UIKIT_API std::optional<std::string> text();
UIKIT_API void set_text(std::string_view cp932);
// Empties the built-in store (tests).
UIKIT_API void clear();

}  // namespace platform::uikit::clipboard
