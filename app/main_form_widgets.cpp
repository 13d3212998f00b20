#include "main_form_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>


namespace app::layout {

const QColor kIndicatorYellow(255, 255, 0);
const QColor kRateSilver(192, 192, 192);

QPushButton* makeButton(const QString& name, const QString& text, QWidget* parent, bool checkable) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setCheckable(checkable);
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QToolButton* makeImageButton(const QString& name, const QString& hint, QWidget* parent, bool checkable) {
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    button->setCheckable(checkable);
    button->setIconSize(QSize(44, 36));
    button->setFixedSize(58, 48);
    // Reached with Tab (and by assistive tools); a click leaves the focus where it was.
    button->setFocusPolicy(Qt::TabFocus);
    return button;
}

QLineEdit* makeEdit(const QString& name, QWidget* parent, int width, const QString& hint) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    edit->setFixedWidth(width);
    edit->setAlignment(Qt::AlignRight);
    if (!hint.isEmpty()) {
        edit->setToolTip(hint);
    }
    return edit;
}

QCheckBox* makeCheck(const QString& name, const QString& text, QWidget* parent) {
    auto* check = new QCheckBox(text, parent);
    check->setObjectName(name);
    return check;
}

// The emergency button's face: a red mushroom head on a yellow ring.
QIcon emergencyIcon() {
    QPixmap pixmap(40, 40);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 0), 1));
    p.setBrush(QColor(255, 210, 0));
    p.drawEllipse(QRectF(1, 1, 38, 38));
    QRadialGradient head(QPointF(16, 15), 16);
    head.setColorAt(0, QColor(255, 120, 120));
    head.setColorAt(1, QColor(170, 0, 0));
    p.setPen(QPen(QColor(90, 0, 0), 1));
    p.setBrush(head);
    p.drawEllipse(QRectF(7, 7, 26, 26));
    return QIcon(pixmap);
}

// A tab page whose content scrolls when the window is too low or narrow for it; returns
// the widget to lay the content out on. The page itself stays the tab strip's page.
QWidget* scrollingContent(QWidget* page) {
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    pageLayout->addWidget(scroll);
    return content;
}

// "Принять" and "Сброс" under a page's scrolling content, always in sight.
void addAcceptRow(QWidget* page, const char* acceptName, const char* resetName) {
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 4, 6, 6);
    row->addWidget(makeButton(QString::fromLatin1(acceptName), QStringLiteral("Принять"), page));
    row->addWidget(makeButton(QString::fromLatin1(resetName), QStringLiteral("Сброс"), page));
    static_cast<QVBoxLayout*>(page->layout())->addLayout(row);
}

// A round lamp, grey for a button that is up and green for one that is down.
QIcon pumpLampIcon() {
    QIcon icon;
    for (const auto& [state, face] : {std::pair{QIcon::Off, QColor(150, 150, 150)}, std::pair{QIcon::On, QColor(0, 200, 0)}}) {
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(60, 60, 60), 1));
        p.setBrush(face);
        p.drawEllipse(QRectF(1, 1, 12, 12));
        p.end();
        for (const QIcon::Mode mode : {QIcon::Normal, QIcon::Disabled, QIcon::Active}) {
            icon.addPixmap(pixmap, mode, state);
        }
    }
    return icon;
}

// A closed list: the operator chooses one of its items (the panel's) and cannot type another.
QComboBox* makeList(const QString& name, const std::vector<std::string>& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(name);
    list->setEditable(false);
    for (const std::string& item : items) {
        list->addItem(QString::fromStdString(item));
    }
    list->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return list;
}

// A field of free text for the journal, left-aligned.
QLineEdit* textEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = makeEdit(QString::fromLatin1(name), parent, 140);
    edit->setAlignment(Qt::AlignLeft);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(90);
    edit->setMaximumWidth(160);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}

// A number the logic computes, in a sunken box.
QLabel* valueLabel(const char* name, QWidget* parent, int width) {
    auto* value = new QLabel(parent);
    value->setObjectName(QString::fromLatin1(name));
    value->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    value->setMinimumWidth(width);
    value->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    return value;
}

QLabel* unitCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setMinimumWidth(label->fontMetrics().horizontalAdvance(text) + 4);
    return label;
}


// A list whose items the station fills; long items do not widen the page.
QComboBox* makeList(const char* name, const char* hint, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setToolTip(QString::fromUtf8(hint));
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(8);
    combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return combo;
}

// A static text in a sunken frame, as the dimensions and the specimen rows show.
QLabel* makeStatic(const char* name, QWidget* parent, const char* hint) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setMinimumWidth(48);
    if (*hint != 0) label->setToolTip(QString::fromUtf8(hint));
    return label;
}



// The row of a journal's commands: calculate, write and protocol of the series on the
// left, the export on the right.
QHBoxLayout* journalCommands(QWidget* parent, std::initializer_list<std::pair<const char*, const char*>> series,
                             const char* exportName) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    for (const auto& [name, text] : series) {
        row->addWidget(makeButton(QString::fromLatin1(name), QString::fromUtf8(text), parent));
    }
    row->addStretch(1);
    auto* exporting = makeButton(QString::fromLatin1(exportName), QStringLiteral("В CSV..."), parent);
    exporting->setToolTip(QStringLiteral("Сохранить записи журнала в файл CSV..."));
    row->addWidget(exporting);
    return row;
}

// The row under a journal's commands: its curves window for the highlighted record (a
// line of its own, so the commands above keep their room on a small screen).
QHBoxLayout* curvesCommand(QWidget* parent, const char* name) {
    auto* row = new QHBoxLayout;
    auto* curves = makeButton(QString::fromLatin1(name), QStringLiteral("Кривые..."), parent);
    curves->setToolTip(QStringLiteral("Кривые нагружения образцов выбранной записи..."));
    row->addWidget(curves);
    row->addStretch(1);
    return row;
}

QVBoxLayout* journalFrame(QGroupBox* box, const JournalCommands& commands) {
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(6, 6, 6, 6);
    column->addLayout(journalCommands(box,
                                      {{commands.calculate, "Расчитать"},
                                       {commands.write, commands.writeText},
                                       {commands.protocol, "Протокол"}},
                                      commands.exportName));
    column->addLayout(curvesCommand(box, commands.curves));
    box->findChild<QPushButton*>(QString::fromLatin1(commands.write))->setToolTip(QString::fromUtf8(commands.writeHint));
    box->findChild<QPushButton*>(QString::fromLatin1(commands.protocol))
        ->setToolTip(QStringLiteral("Распечатать протокол..."));
    return column;
}

QLineEdit* filterEdit(const char* name, int maxLength, QWidget* parent) {
    auto* edit = makeEdit(QString::fromLatin1(name), parent, 110);
    edit->setAlignment(Qt::AlignLeft);
    edit->setMaxLength(maxLength);
    edit->setMinimumWidth(70);
    edit->setMaximumWidth(140);
    edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return edit;
}


}  // namespace app::layout
