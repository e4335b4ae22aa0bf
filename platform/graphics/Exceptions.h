#pragma once

#include <exception>
#include <string>

#include "qximageview/CoreExport.h"

namespace qx {

/// Every error of the system carries its message text.
class QX_CORE_EXPORT Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

class QX_CORE_EXPORT EMathError : public Exception {
 public:
  using Exception::Exception;
};

class QX_CORE_EXPORT EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class QX_CORE_EXPORT EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class QX_CORE_EXPORT EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

class QX_CORE_EXPORT EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Out of system resources") {}
  explicit EOutOfResources(std::string message) : Exception(std::move(message)) {}
};

/// Misuse of a bitmap or canvas: a row outside the bitmap, an invalid size.
class QX_CORE_EXPORT EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

/// Picture data that cannot be read.
class QX_CORE_EXPORT EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

/// A component misused: an invalid or duplicate name.
class QX_CORE_EXPORT EComponentError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace qx
