// Interface builders: views and outlets made for the owner, the tablet variant, loadView.
#include <gtest/gtest.h>
#include "TestApplication.h"
#include "foundation/NSBundle.h"

using namespace testapp;

namespace {

// Takes its outlet and builtBy from buildScreen. The loads counter lets a test tell one
// viewDidLoad from two.
class OutletScreen : public UIViewController {
public:
    Ref<UILabel> nameLabel; // an outlet
    std::string builtBy;
    int loads = 0;
    void viewDidLoad() override { ++loads; }
};

// Hands the view and its label to the owner if that is an OutletScreen; another owner, or null,
// fails the cast and gets nothing set. The label is left out of the result because it is a
// subview, not a top-level object.
UINibObjects buildScreen(UIResponder* owner, const std::string& variant) {
    auto* screen = dynamic_cast<OutletScreen*>(owner);
    auto view = std::make_shared<UIView>(CGRectMake(0, 0, 320, 460));
    auto label = std::make_shared<UILabel>(CGRectMake(10, 10, 300, 20));
    view->addSubview(label);
    if (screen) {
        screen->setView(view);
        screen->nameLabel = label;
        screen->builtBy = variant;
    }
    return {view};
}

class NibTest : public testing::Test {
protected:
    void SetUp() override {
        Device::useTemporaryFolder();
        resetUIKit();
        // Both names run the same function, and the variant text records which registration was
        // chosen.
        UIInterfaceBuilderRegistry::registerBuilder("OutletScreen", [](UIResponder* o, const PlistValue&) { return buildScreen(o, "phone"); });
        UIInterfaceBuilderRegistry::registerBuilder("OutletScreen-iPad", [](UIResponder* o, const PlistValue&) { return buildScreen(o, "tablet"); });
    }
    void TearDown() override {
        // The registry is reached through static calls and is not part of the fixture, so the
        // builders have to be taken out by name.
        UIInterfaceBuilderRegistry::unregisterBuilder("OutletScreen");
        UIInterfaceBuilderRegistry::unregisterBuilder("OutletScreen-iPad");
        resetUIKit();
    }
};

TEST_F(NibTest, TheViewIsBuiltOnFirstUseWithItsOutletsThenViewDidLoad) {
    for (auto [idiom, variant] : {std::pair{DeviceIdiom::Phone, "phone"}, std::pair{DeviceIdiom::Tablet, "tablet"}}) {
        Device::current().setIdiom(idiom);
        auto screen = std::make_shared<OutletScreen>();
        // The plain name is given for both devices, so the variant that gets built depends on the
        // idiom alone.
        screen->initWithNibNameBundle(std::string("OutletScreen"), nullptr);
        EXPECT_FALSE(screen->isViewLoaded());
        EXPECT_EQ(screen->nameLabel, nullptr);
        auto view = screen->view();
        EXPECT_EQ(screen->builtBy, variant);
        ASSERT_NE(screen->nameLabel, nullptr);
        EXPECT_TRUE(screen->nameLabel->isDescendantOfView(view.get()));
        EXPECT_EQ(view->viewController(), screen.get());
        // A second request has to return the view already made: building again would raise loads
        // to 2.
        screen->view();
        EXPECT_EQ(screen->loads, 1);
    }
}

TEST_F(NibTest, LoadNibNamedGivesTheTopLevelObjects) {
    OutletScreen owner;
    auto objects = loadNibNamedOwnerOptions(NSBundle::mainBundle(), "OutletScreen", &owner);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(UINibFirstObjectOfKind<UIView>(objects), nullptr);
    // The view does contain a label, but the search covers the top-level objects and does not
    // descend into subviews.
    EXPECT_EQ(UINibFirstObjectOfKind<UILabel>(objects), nullptr);
    EXPECT_NE(owner.nameLabel, nullptr);
    // An unknown name gives an empty list here and a null nib below, not a failure.
    EXPECT_TRUE(loadNibNamedOwnerOptions(NSBundle::mainBundle(), "Missing", &owner).empty());
    EXPECT_EQ(UINib::nibWithNibNameBundle("Missing", nullptr), nullptr);
}

TEST_F(NibTest, AMissingInterfaceLeavesAPlainViewInsteadOfNone) {
    auto screen = std::make_shared<OutletScreen>();
    screen->initWithNibNameBundle(std::string("NoSuchInterface"), nullptr);
    ASSERT_NE(screen->view(), nullptr);
    EXPECT_EQ(screen->view()->frame(), UIScreen::mainScreen().applicationFrame());
    EXPECT_EQ(screen->loads, 1);
}

TEST_F(NibTest, ScreenSizesFollowTheDevice) {
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 320, 480));
    EXPECT_EQ(UIDevice::currentDevice().model(), "iPhone");
    Device::current().setIdiom(DeviceIdiom::Tablet);
    EXPECT_EQ(UIScreen::mainScreen().bounds(), CGRectMake(0, 0, 768, 1024));
    // The status bar takes 20 points off the top: 1024 - 20 = 1004. Hidden, it gives them back, as
    // the last check shows.
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 20, 768, 1004));
    EXPECT_EQ(UI_USER_INTERFACE_IDIOM(), UIUserInterfaceIdiomPad);
    EXPECT_EQ(UIDevice::currentDevice().model(), "iPad");
    UIApplication::sharedApplication().setStatusBarHidden(true);
    EXPECT_EQ(UIScreen::mainScreen().applicationFrame(), CGRectMake(0, 0, 768, 1024));
}

} // namespace
