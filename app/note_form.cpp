#include "note_form.h"


#include <QApplication>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "station_lock.h"

namespace app {

namespace {

QPushButton* makeButton(const QString& name, const QString& text, const QString& hint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    return button;
}

}  // namespace

TnoteForm::TnoteForm(station::StationFace& face, QWidget* owner)
    : QWidget(owner, Qt::Tool), face_(face), station_(face.station()) {
    setObjectName(QStringLiteral("noteForm"));
    setWindowTitle(QStringLiteral("Tarvik Журнал"));
    // The log beside the main window never keeps the program running on its own.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(520, 320);

    btLock_ = makeButton(QStringLiteral("btLock"), QStringLiteral("Фиксация"),
                         QStringLiteral("фиксация значений ( Insert )"), this);
    bitBtn2_ = makeButton(QStringLiteral("BitBtn2"), QStringLiteral("Очистить"), QStringLiteral("очистить журнал"), this);
    noteMemo_ = new QPlainTextEdit(this);
    noteMemo_->setObjectName(QStringLiteral("noteMemo"));
    noteMemo_->setReadOnly(true);
    noteMemo_->setLineWrapMode(QPlainTextEdit::NoWrap);
    noteMemo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The values stand in fixed-width columns, so the lines are set in a fixed-pitch font.
    noteMemo_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btLock_);
    buttons->addWidget(bitBtn2_);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(noteMemo_);

    connect(btLock_, &QPushButton::clicked, this, [this] {
        {
            StationAccess station;
            face_.noteValues();
        }
        afterCommand();
    });
    connect(bitBtn2_, &QPushButton::clicked, this, [this] {
        {
            StationAccess station;
            face_.clearNotes();
        }
        afterCommand();
    });

    // Pointer moves over the window and each of its controls (the memo's text area
    // included) come to the filter.
    setMouseTracking(true);
    installEventFilter(this);
    for (QWidget* child : findChildren<QWidget*>()) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    refresh();
}

void TnoteForm::afterCommand() {
    if (afterCommand_) {
        afterCommand_();
    } else {
        refresh();
    }
}

void TnoteForm::refresh() {
    bool wanted = false;
    {
        // The log grows only by the operator's own command, so copying it is short.
        StationAccess station;
        refreshLog();
        wanted = station_.state.windows.notesWindowVisible;
    }
    if (isVisible() != wanted) {
        setVisible(wanted);
    }
}

void TnoteForm::refreshLog() {
    const std::vector<std::string>& lines = station_.notes.lines();
    const bool unchanged = lines.size() == shownLines_ && (shownLines_ == 0 || lines.back() == lastShown_);
    if (unchanged) {
        return;
    }
    // The log only grows between clears: the lines on screen are still its beginning when
    // the last of them is still in its place.
    const bool grown = lines.size() > shownLines_ && (shownLines_ == 0 || lines[shownLines_ - 1] == lastShown_);
    if (!grown) {
        noteMemo_->clear();
        shownLines_ = 0;
    }
    for (std::size_t i = shownLines_; i < lines.size(); ++i) {
        noteMemo_->appendPlainText(QString::fromStdString(lines[i]));
    }
    shownLines_ = lines.size();
    lastShown_ = lines.empty() ? std::string() : lines.back();
}

void TnoteForm::closeEvent(QCloseEvent* event) {
    StationAccess station;
    face_.notesWindowClosed();
    event->accept();
}

bool TnoteForm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        if (auto* widget = qobject_cast<QWidget*>(watched); widget != nullptr && widget->cursor().shape() != Qt::ArrowCursor) {
            widget->setCursor(Qt::ArrowCursor);
        }
        // A shape the program put over every window (a busy pointer) gives way as well.
        if (const QCursor* shown = QApplication::overrideCursor(); shown != nullptr && shown->shape() != Qt::ArrowCursor) {
            QApplication::changeOverrideCursor(Qt::ArrowCursor);
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace app
