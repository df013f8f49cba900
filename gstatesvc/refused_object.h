// gstatesvc/refused_object.h
#pragma once
#include <string>

#include "platform/named_objects.h"

namespace gstatesvc {

// Why the platform refused a named object of the service: its file (or the
// prefix's guard file) under /dev/shm is another user's, a link or no plain
// file. The text names the file and its owner; empty when neither file is
// such, so that the failure had another cause.
std::string refused_object(platform::named::ObjectKind kind, const std::string& name);

}  // namespace gstatesvc
