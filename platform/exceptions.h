// platform/exceptions.h
#pragma once
#include <exception>

#include "platform/export.h"

// The exceptions the system's exported classes raise for an orderly failure the
// caller may catch: an index outside an array, an argument out of range, an
// allocation that failed. They are thrown by value and caught by reference.
// Other areas of the platform derive their own (archive, file) from CException.
class PLATFORM_API CException : public std::exception {
public:
    const char* what() const noexcept override { return "CException"; }
};

class PLATFORM_API CInvalidArgException : public CException {
public:
    const char* what() const noexcept override { return "invalid argument"; }
};

class PLATFORM_API CMemoryException : public CException {
public:
    const char* what() const noexcept override { return "out of memory"; }
};
