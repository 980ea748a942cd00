/*
 * Runs the reveal wipe on the bar's model from a periodic 25 ms timer. Each tick moves the
 * headline cover down and the description cover right by as much as each shrinks, so their far
 * edges stay put. Once both are down to a sliver, the headline cover takes its final fill and the
 * timer stops; with no timer, the timer calls do nothing.
 */
#include "window/reveal_wipe.h"

#include "platform/timer.h"
#include "window/bar_model.h"
#include "window/bar_scheme.h"

namespace ticker {

namespace {
constexpr std::int32_t kTickMilliseconds = 25;
constexpr double kHeadlineStep = 4;
constexpr double kDescriptionStep = 40;
} // namespace

RevealWipe::~RevealWipe() = default;

void RevealWipe::createTimer(TimerFactory& timers) {
    TimerAnim_ = timers.createMillisecondTimer();
    TimerAnim_->setPeriod(kTickMilliseconds);
    TimerAnim_->setPrecise(1);
    TimerAnim_->setPeriodic(1);
}

void RevealWipe::releaseTimer() {
    // Does nothing when no timer was made or it was already released.
    if (TimerAnim_) {
        TimerAnim_->setEnabled(false);
        TimerAnim_.reset();
    }
}

void RevealWipe::switchOn() {
    if (TimerAnim_) {
        TimerAnim_->setEnabled(true);
    }
}

void RevealWipe::TimerAnim_Timer(bool breakingNews) {
    using enum ElementId;
    const Element& headline = model_[HeadlineCover];
    model_.setTop(HeadlineCover, headline.top + kHeadlineStep);
    // Heights under the step skip to 1: 6 becomes 2, then 2 becomes 1 because 2 − 4 is negative.
    model_.setHeight(HeadlineCover,
                     headline.height - kHeadlineStep >= 0 ? headline.height - kHeadlineStep : 1);
    const Element& description = model_[DescriptionCover];
    model_.setLeft(DescriptionCover, description.left + kDescriptionStep);
    model_.setWidth(DescriptionCover, description.width - kDescriptionStep >= 0
                                          ? description.width - kDescriptionStep
                                          : 1);
    // A cover already at one pixel or less is held at 1.
    if (headline.height <= 1) {
        model_.setHeight(HeadlineCover, 1);
    }
    if (description.width <= 1) {
        model_.setWidth(DescriptionCover, 1);
    }
    // Until both covers are finished, the timer keeps firing.
    if (headline.height <= 1 && description.width <= 1) {
        model_.setFill(HeadlineCover, breakingNews ? kWhite : scheme_.BarColour);
        if (TimerAnim_) {
            TimerAnim_->setEnabled(false);
        }
    }
}

} // namespace ticker
