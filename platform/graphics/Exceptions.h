#pragma once

#include <exception>
#include <string>

#include "qximageview/CoreExport.h"

namespace qx {

/// Every error of the system carries its message text.
class QX_CORE_EXPORT Exception : public std::exception {
 public:
  /// An error with its message, in English and UTF-8.
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  /// The message given at construction.
  const std::string& Message() const noexcept { return FMessage; }
  /// The message, as std::exception gives it; valid while the exception lives.
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

/// A failed floating-point computation; the classes below name its kind.
class QX_CORE_EXPORT EMathError : public Exception {
 public:
  /// An error with its message.
  using Exception::Exception;
};

/// An operation without a defined result, such as the square root of a negative number.
class QX_CORE_EXPORT EInvalidOp : public EMathError {
 public:
  /// With the message "Invalid floating point operation".
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

/// A division by zero.
class QX_CORE_EXPORT EZeroDivide : public EMathError {
 public:
  /// With the message "Floating point division by zero".
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

/// A result too large for its type.
class QX_CORE_EXPORT EOverflow : public EMathError {
 public:
  /// With the message "Floating point overflow".
  EOverflow() : EMathError("Floating point overflow") {}
};

/// Memory or another resource of the system ran out, or a size would need more than allowed.
class QX_CORE_EXPORT EOutOfResources : public Exception {
 public:
  /// With the message "Out of system resources".
  EOutOfResources() : Exception("Out of system resources") {}
  /// With a message naming what ran out.
  explicit EOutOfResources(std::string message) : Exception(std::move(message)) {}
};

/// Misuse of a bitmap or canvas: a row outside the bitmap, an invalid size.
class QX_CORE_EXPORT EInvalidGraphicOperation : public Exception {
 public:
  /// An error with its message.
  using Exception::Exception;
};

/// Picture data that cannot be read.
class QX_CORE_EXPORT EInvalidGraphic : public Exception {
 public:
  /// An error with its message.
  using Exception::Exception;
};

/// A component misused: an invalid or duplicate name.
class QX_CORE_EXPORT EComponentError : public Exception {
 public:
  /// An error with its message.
  using Exception::Exception;
};

}  // namespace qx
