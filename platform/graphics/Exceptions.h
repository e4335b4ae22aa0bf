#pragma once

#include <exception>
#include <string>

namespace qx {

// Every error of the system carries its message text.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : FMessage(std::move(message)) {}
  const std::string& Message() const noexcept { return FMessage; }
  const char* what() const noexcept override { return FMessage.c_str(); }

 private:
  std::string FMessage;
};

class EMathError : public Exception {
 public:
  using Exception::Exception;
};

class EInvalidOp : public EMathError {
 public:
  EInvalidOp() : EMathError("Invalid floating point operation") {}
};

class EZeroDivide : public EMathError {
 public:
  EZeroDivide() : EMathError("Floating point division by zero") {}
};

class EOverflow : public EMathError {
 public:
  EOverflow() : EMathError("Floating point overflow") {}
};

class EOutOfResources : public Exception {
 public:
  EOutOfResources() : Exception("Out of system resources") {}
  explicit EOutOfResources(std::string message) : Exception(std::move(message)) {}
};

// Misuse of a bitmap or canvas: a row outside the bitmap, an invalid size.
class EInvalidGraphicOperation : public Exception {
 public:
  using Exception::Exception;
};

// Picture data that cannot be read.
class EInvalidGraphic : public Exception {
 public:
  using Exception::Exception;
};

// A component misused: an invalid or duplicate name.
class EComponentError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace qx
