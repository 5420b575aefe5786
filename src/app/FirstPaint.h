#pragma once

#include <functional>

class QWidget;

// Runs `action` once, right after the first paint of `widget` that follows
// this call (at the next turn of the event loop), for work that can wait
// until the window is on the screen. Dropped when the widget goes first.
void AfterFirstPaint(QWidget* widget, std::function<void()> action);

// Runs `action` at the next paint of `widget`, before the widget paints.
void AtNextPaint(QWidget* widget, std::function<void()> action);
