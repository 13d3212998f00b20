#pragma once
// The instrument-style pieces of the main window: big numeric indicators, rate read-outs,
// lamps, message plates and small captions.
#include <QFrame>
#include <QLabel>
#include <QString>

namespace app {

// A large numeric read-out: `foreground` text on black in a monospaced bold face.
QLabel* makeIndicator(const QString& name, int pointSize, const QColor& foreground, QWidget* parent);

// A read-out whose face shrinks below `pointSize` when the window is too narrow for
// `widestText` at that size, so a small screen shows every digit instead of clipping them.
QLabel* makeFittingIndicator(const QString& name, int pointSize, const QString& widestText, const QColor& foreground,
                             QWidget* parent);

// A thin coloured bar (lamp or warning bar); its colour state comes from the station.
QFrame* makeLamp(const QString& name, int width, int height, QWidget* parent);

// A message plate: grey text on a lime (lit) or silver (dark) ground.
QLabel* makePlate(const QString& name, const QString& text, QWidget* parent);

// A caption label with an optional object name.
QLabel* makeCaption(const QString& text, QWidget* parent, const QString& name = {});

}  // namespace app
