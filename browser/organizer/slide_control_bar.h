#pragma once
// The control bar of the full-screen slide show, as the show sees it. The bar's class lives in
// the product pages above this library; the program fills the class slot at start-up and the
// slide show makes its bar through it, placing the bar's widget itself. Main thread.

#include <functional>

class QWidget;

namespace woc {

// What the bar drives: the one running slide show window.
class ISlideShowControl {
public:
    virtual ~ISlideShowControl() = default;
    virtual void ShowPrevious() = 0;
    virtual void ShowNext() = 0;
    // Milliseconds per picture in automatic play. 0 means the show never advances by itself
    // (a timer of 0 ms would fire continuously; the show stops its timer instead).
    virtual void SetAutoInterval(int milliseconds) = 0;
    virtual void SetAutoPlay(bool on) = 0;
    // Closes the show's window.
    virtual void CloseShow() = 0;
};

// What the show needs of its bar.
class ISlideControlBar {
public:
    virtual ~ISlideControlBar() = default;
    // The bar's widget, a child of the parent given to the maker (which owns it).
    virtual QWidget* BarWidget() = 0;
    // The show the bar drives; nullptr detaches it (the show is going).
    virtual void SetSlideShow(ISlideShowControl* show) = 0;
};

// Makes the bar as a child of `parent`; the parent owns it.
using TSlideControlBarMaker = std::function<ISlideControlBar*(QWidget* parent)>;

// The class slot. Empty until the program fills it: the show then runs without a bar.
void SetSlideControlBarClass(TSlideControlBarMaker maker);
const TSlideControlBarMaker& SlideControlBarClass();

} // namespace woc
