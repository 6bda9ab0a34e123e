#pragma once
// The progress bar as an interface, so that the download and verification procedures run without a
// window.

namespace torrin {

// The main frame's progress bar as the download and verification procedures drive it.
class ProgressBar {
public:
    virtual ~ProgressBar() = default;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetMin(float min) = 0;
    virtual void SetMax(float max) = 0;
    virtual void SetValue(float value) = 0;
    virtual float Min() const = 0;
};

}  // namespace torrin
