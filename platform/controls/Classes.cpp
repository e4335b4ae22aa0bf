#include "qximageview/platform/controls/Classes.h"

#include <algorithm>
#include <cctype>

#include "qximageview/platform/graphics/Exceptions.h"

namespace qx {

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (FOwner) FOwner->FComponents.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (FOwner) {
    auto& siblings = FOwner->FComponents;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
}

void TComponent::DestroyComponents() {
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    FComponents.pop_back();
    last->FOwner = nullptr;
    delete last;
  }
}

TComponent* TComponent::Components(int index) const {
  if (index < 0 || index >= ComponentCount()) throw Exception("List index out of bounds");
  return FComponents[static_cast<size_t>(index)];
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  if (name.empty()) return nullptr;
  for (TComponent* c : FComponents) {
    if (c->FName.size() == name.size() &&
        std::equal(name.begin(), name.end(), c->FName.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      return c;
    }
  }
  return nullptr;
}

void TComponent::SetName(const std::string& name) {
  if (name == FName) return;
  const auto identChar = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
  };
  if (!name.empty() && (std::isdigit(static_cast<unsigned char>(name[0])) ||
                        !std::all_of(name.begin(), name.end(), identChar))) {
    throw EComponentError("Component name \"" + name + "\" is not a valid component name");
  }
  if (FOwner) {
    TComponent* other = FOwner->FindComponent(name);
    if (other && other != this) {
      throw EComponentError("A component named " + name + " already exists");
    }
  }
  FName = name;
}

}  // namespace qx
