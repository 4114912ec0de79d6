/*
 * Hands its frame to the base view and leaves drawing empty.
 */
#include "Classes/FlippedInfoView.h"

FlippedInfoView::FlippedInfoView(CGRect frame) : UIView(frame) {}

void FlippedInfoView::drawRect(CGRect) {}
