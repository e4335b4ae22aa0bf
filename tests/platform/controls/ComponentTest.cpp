#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qximageview/platform/controls/Classes.h"
#include "qximageview/platform/graphics/Exceptions.h"

namespace qx {
namespace {

using Log = std::vector<std::string>;

// Notes its destruction so that tests see who was destroyed and in which order.
class TNoted : public TComponent {
 public:
  TNoted(TComponent* owner, Log& log, std::string label)
      : TComponent(owner), FLog(log), FLabel(std::move(label)) {}
  ~TNoted() override { FLog.push_back(FLabel); }

 private:
  Log& FLog;
  std::string FLabel;
};

TEST(ComponentOwnershipTest, OwnerDestroysWhatItOwnsLastFirst) {
  Log log;
  auto* owner = new TNoted(nullptr, log, "owner");
  new TNoted(owner, log, "a");
  auto* b = new TNoted(owner, log, "b");
  new TNoted(owner, log, "c");
  new TNoted(b, log, "b.1");
  new TNoted(b, log, "b.2");
  ASSERT_EQ(owner->ComponentCount(), 3);
  EXPECT_EQ(owner->Components(1), b);
  EXPECT_EQ(b->Owner(), owner);
  delete owner;
  EXPECT_EQ(log, (Log{"owner", "c", "b", "b.2", "b.1", "a"}));
}

TEST(ComponentOwnershipTest, AComponentDeletedExplicitlyLeavesItsOwnersList) {
  Log log;
  auto* owner = new TNoted(nullptr, log, "owner");
  auto* a = new TNoted(owner, log, "a");
  auto* b = new TNoted(owner, log, "b");
  auto* c = new TNoted(owner, log, "c");
  delete b;
  ASSERT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(owner->Components(0), a);
  EXPECT_EQ(owner->Components(1), c);
  delete owner;
  // b is not destroyed a second time.
  EXPECT_EQ(log, (Log{"b", "owner", "c", "a"}));
}

TEST(ComponentOwnershipTest, DestroyComponentsEmptiesTheOwnerNow) {
  Log log;
  TNoted owner(nullptr, log, "owner");
  new TNoted(&owner, log, "a");
  new TNoted(&owner, log, "b");
  owner.DestroyComponents();
  EXPECT_EQ(owner.ComponentCount(), 0);
  EXPECT_EQ(log, (Log{"b", "a"}));
}

TEST(ComponentOwnershipTest, IndexOutsideTheListRaises) {
  TComponent owner(nullptr);
  new TComponent(&owner);
  EXPECT_THROW(owner.Components(-1), Exception);
  EXPECT_THROW(owner.Components(1), Exception);
}

// ---- Names ---------------------------------------------------------------------------------

TEST(ComponentNameTest, InvalidIdentifiersRaiseAndKeepTheOldName) {
  TComponent owner(nullptr);
  auto* c = new TComponent(&owner);
  c->SetName("Image1");
  for (const char* name : {"1Image", "Image 1", "Image-1", "Image.1", " Image", "Bild\xC3\xA4"}) {
    EXPECT_THROW(c->SetName(name), EComponentError) << '"' << name << '"';
    EXPECT_EQ(c->Name(), "Image1");
  }
}

TEST(ComponentNameTest, IdentifiersAndTheEmptyNameAreAccepted) {
  TComponent c(nullptr);
  for (const char* name : {"_", "_x9", "Button1", "lblVersion", ""}) {
    EXPECT_NO_THROW(c.SetName(name)) << '"' << name << '"';
    EXPECT_EQ(c.Name(), name);
  }
}

TEST(ComponentNameTest, DuplicateAmongSiblingsRaisesIgnoringCase) {
  TComponent owner(nullptr);
  auto* first = new TComponent(&owner);
  auto* second = new TComponent(&owner);
  first->SetName("Button1");
  EXPECT_THROW(second->SetName("Button1"), EComponentError);
  EXPECT_THROW(second->SetName("BUTTON1"), EComponentError);
  EXPECT_EQ(second->Name(), "");
  // Renaming a component to its own name, or to a differently cased form of it, is fine.
  EXPECT_NO_THROW(first->SetName("Button1"));
  EXPECT_NO_THROW(first->SetName("button1"));
  EXPECT_EQ(owner.FindComponent("BUTTON1"), first);
  // Several unnamed siblings do not collide.
  EXPECT_NO_THROW(second->SetName(""));
  // Components of another owner may share a name.
  TComponent otherOwner(nullptr);
  auto* stranger = new TComponent(&otherOwner);
  EXPECT_NO_THROW(stranger->SetName("Button1"));
}

TEST(ComponentNameTest, FindComponentFindsOnlyOwnedNames) {
  TComponent owner(nullptr);
  auto* child = new TComponent(&owner);
  child->SetName("lstEffects");
  auto* grandChild = new TComponent(child);
  grandChild->SetName("Inner");
  EXPECT_EQ(owner.FindComponent("lsteffects"), child);
  EXPECT_EQ(owner.FindComponent("Inner"), nullptr);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
}

}  // namespace
}  // namespace qx
