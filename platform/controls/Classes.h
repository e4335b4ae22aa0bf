#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "qximageview/CoreExport.h"

namespace qx {

/// A component is owned by the component given to its constructor; destroying the owner destroys
/// what it owns, the last one first.
class QX_CORE_EXPORT TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  /// Raises EComponentError for a name that is not an identifier or that another component of
  /// the same owner already has.
  void SetName(const std::string& name);
  intptr_t Tag() const { return FTag; }
  void SetTag(intptr_t tag) { FTag = tag; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const;
  TComponent* FindComponent(const std::string& name) const;
  /// Destroys every owned component now, the last one first.
  void DestroyComponents();

 private:
  TComponent* FOwner = nullptr;
  std::vector<TComponent*> FComponents;
  std::string FName;
  intptr_t FTag = 0;
};

}  // namespace qx
