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
  /// Joins the components of owner, which then destroys it; nullptr for a component that the
  /// caller destroys.
  explicit TComponent(TComponent* owner);
  /// Destroys the owned components, the last one first, and leaves the owner's list.
  virtual ~TComponent();
  /// Components are identities, owned in one place: not copied.
  TComponent(const TComponent&) = delete;
  /// Components are identities, owned in one place: not assigned.
  TComponent& operator=(const TComponent&) = delete;

  /// The component that destroys this one, or nullptr.
  TComponent* Owner() const { return FOwner; }
  /// The name that FindComponent looks for on the owner; empty by default.
  const std::string& Name() const { return FName; }
  /// Raises EComponentError for a name that is not an identifier or that another component of
  /// the same owner already has.
  void SetName(const std::string& name);
  /// A number free for the application's own use (0 by default); the component ignores it.
  intptr_t Tag() const { return FTag; }
  /// Sets Tag.
  void SetTag(intptr_t tag) { FTag = tag; }

  /// How many components this one owns.
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  /// The owned component at index, in the order of construction; raises Exception for an index
  /// outside 0 to ComponentCount() - 1.
  TComponent* Components(int index) const;
  /// The owned component of that name, compared without regard to ASCII case; nullptr when none
  /// has it or the name is empty.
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
