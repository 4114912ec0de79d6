#pragma once
// CAGradientLayer: a layer filled with a linear gradient between `colors` at `locations`
// (0 to 1 along the line from startPoint to endPoint, in unit coordinates of the bounds; top
// to bottom unless set). Without locations the colours are spread evenly; locations that do
// not match the colours in number are ignored, as the platform does.
#include <vector>
#include "uikit/CALayer.h"

class CAGradientLayer : public CALayer {
public:
    static std::shared_ptr<CAGradientLayer> layer() { return std::make_shared<CAGradientLayer>(); }

    std::vector<CGColorRef> colors;
    std::vector<CGFloat> locations;
    CGPoint startPoint = CGPointMake(0.5, 0);
    CGPoint endPoint = CGPointMake(0.5, 1);

    // The gradient drawn: the colours with their stops (null with fewer than one colour).
    CGGradientRef gradient() const;
    void drawInContext(CGContextRef c, CGRect bounds) override;
};
