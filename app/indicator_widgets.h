#pragma once
// The instrument-style pieces of the main window: big numeric indicators, rate read-outs,
// lamps, message plates and small captions.
#include <QFontMetrics>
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

// A status-bar panel whose text, when longer than the panel, is cut at its end with "…".
// Where the text holds `keepFrom`, the part from there on always stays whole and the part
// before it is cut instead (the machine's name gives way, the scale stays readable).
// text() keeps the whole text.
QLabel* makeStatusPanel(const QString& name, const QString& keepFrom, QWidget* parent);
// What such a panel shows of `text` in `width` pixels.
QString elideKeepingTail(const QString& text, const QString& keepFrom, const QFontMetrics& metrics, int width);

// A caption label with an optional object name.
QLabel* makeCaption(const QString& text, QWidget* parent, const QString& name = {});

}  // namespace app
