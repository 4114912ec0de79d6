#pragma once
// The tab bar controller's More list (the tabs the bar has no room for) and its Edit screen.
// Only UITabBarController uses these.
#include "foundation/Ref.h"

class UITabBarController;
class UIViewController;
class UIView;

Ref<UIViewController> UIMoreListControllerMake(UITabBarController* owner);
void UIMoreListControllerReload(UIViewController& list);
// The Edit screen ("Configure"): every customizable tab, and a Done button that ends it.
Ref<UIView> UIMoreListControllerMakeCustomizeView(UITabBarController* owner);
void UIMoreListControllerReloadCustomizeView(UIView& view, UITabBarController* owner);
// The owner is going away: the list and the Edit screen (either may be null) stop reaching it.
void UIMoreListControllerDetach(UIViewController* list, UIView* customizeView);
