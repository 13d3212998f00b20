// The GOST 12801 tab of the main window: the set-up, its specimens and its journal. Every widget the station knows gets its control name as
// objectName; captions are the window's own texts.
#include "main_form.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

#include "main_form_widgets.h"
#include "laboratory_view.h"

namespace app {

using namespace layout;

// Builds the GOST 12801 page. Unlike the other tabs, the column keeps the layout's default
// spacing.
QWidget* TMainForm::buildG12801Tab() {
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("tabG12801"));
    auto* column = new QVBoxLayout(scrollingContent(tab));
    column->setContentsMargins(6, 8, 6, 6);
    auto* set = new QGroupBox(QStringLiteral(" Исходные данные "), tab);
    set->setObjectName(QStringLiteral("gbG12801set"));
    auto* sc = new QVBoxLayout(set);
    sc->setContentsMargins(6, 6, 6, 6);
    sc->addWidget(new QLabel(QStringLiteral("вид испытания"), set));
    // Here makeList gets a caption text instead of a station item list. The same form is used for
    // the other lists on this page.
    sc->addWidget(makeList("cbType12801", "вид испытания", set));

    auto* specimen = new QGroupBox(QStringLiteral(" Образец "), set);
    auto* og = new QGridLayout(specimen);
    og->addWidget(new QLabel(QStringLiteral("Форма"), specimen), 0, 0);
    // The shape is a static value, shown rather than entered.
    og->addWidget(makeStatic("stSampleForm", specimen), 0, 1);
    og->addWidget(new QLabel(QStringLiteral("Размер"), specimen), 1, 0);
    og->addWidget(makeList("cb12801SampleSize", "размер образца", specimen), 1, 1);
    og->addWidget(new QLabel(QStringLiteral("T, грд."), specimen), 2, 0);
    og->addWidget(makeList("cbSampleT", "температура испытания", specimen), 2, 1);
    og->addWidget(new QLabel(QStringLiteral("Скорость, мм/мин"), specimen), 3, 0);
    og->addWidget(makeList("cbSpeed12801", "скорость нагружения", specimen), 3, 1);
    og->addWidget(new QLabel(QStringLiteral("Расстояние между опорами, мм "), specimen), 4, 0);
    og->addWidget(makeEdit(QStringLiteral("edPointLen"), specimen, 60), 4, 1, Qt::AlignLeft);
    // The four size values share the row equally through stretch 1, each at least 36 wide. Their
    // captions are UTF-8 literals.
    auto* sizes = new QHBoxLayout;
    for (const auto& [caption, name, hint] :
         {std::tuple{"S=", "stSQR12801", "площадь"}, std::tuple{"d=", "stD12801", "диаметр"},
          std::tuple{"h=", "stH12801", "высота"}, std::tuple{"b=", "stB12801", "ширина"}}) {
        sizes->addWidget(new QLabel(QString::fromUtf8(caption), specimen));
        auto* value = makeStatic(name, specimen, hint);
        value->setMinimumWidth(36);
        sizes->addWidget(value, 1);
    }
    // The size row spans both grid columns of row 5, under the specimen's settings.
    og->addLayout(sizes, 5, 0, 1, 2);
    og->setColumnStretch(1, 1);
    sc->addWidget(specimen);

    auto* mix = new QGroupBox(QStringLiteral("Смесь"), set);
    auto* mg = new QGridLayout(mix);
    const struct {
        const char* caption;
        const char* name;
        int maxLength;
    } texts[] = {{"Тип", "ed12801MixType", 20}, {"Марка", "ed12801MixMark", 20}};
    // The bound of 2 matches the two entries of texts. A third entry would also need this bound
    // changed.
    for (int row = 0; row < 2; ++row) {
        mg->addWidget(new QLabel(QString::fromUtf8(texts[row].caption), mix), row, 0);
        auto* edit = makeEdit(QString::fromLatin1(texts[row].name), mix, 160);
        edit->setAlignment(Qt::AlignLeft);
        edit->setMaxLength(texts[row].maxLength);
        edit->setMinimumWidth(100);
        edit->setMaximumWidth(220);
        edit->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // A SelectAllOnClick is attached to each mix edit as it is made; no pointer to it is kept
        // here.
        new SelectAllOnClick(edit);
        mg->addWidget(edit, row, 1);
    }
    sc->addWidget(mix);

    auto* series = new QGroupBox(QStringLiteral(" Серия "), set);
    auto* rg = new QGridLayout(series);
    rg->addWidget(new QLabel(QStringLiteral("Дата отбора"), series), 0, 0);
    auto* date = makeEdit(QStringLiteral("ed12801SeriaDate"), series, 100);
    date->setAlignment(Qt::AlignLeft);
    rg->addWidget(date, 0, 1, Qt::AlignLeft);
    rg->addWidget(new QLabel(QStringLiteral("Адрес"), series), 1, 0);
    auto* address = makeEdit(QStringLiteral("ed12801Seria"), series, 200);
    address->setAlignment(Qt::AlignLeft);
    // The address accepts at most 30 characters and can shrink to 100 or grow to 240 with the
    // page.
    address->setMaxLength(30);
    address->setMinimumWidth(100);
    address->setMaximumWidth(240);
    address->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    new SelectAllOnClick(address);
    rg->addWidget(address, 1, 1);
    sc->addWidget(series);

    column->addWidget(set);
    column->addStretch(1);
    addAcceptRow(tab, "btG12801new", "btG12801clear");
    return tab;
}

// The three specimen rows of the series and its result line.
QWidget* TMainForm::buildG12801Rows(QWidget* parent) {
    // Builds the GOST 12801 specimen table that buildResults places in PanelGOST12801 above its
    // journal.
    auto* rows = new QWidget(parent);
    auto* g = new QGridLayout(rows);
    g->setContentsMargins(0, 0, 0, 0);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(2);
    // Column 0's header is empty, above the specimen numbers. Column 4's header is made separately
    // as lbRez, so it can be found by name.
    const char* heads[] = {"", "Fmax, кН", "Dmax, мм", "Tисп, сек"};
    for (int c = 0; c < 4; ++c) g->addWidget(new QLabel(QString::fromUtf8(heads[c]), rows), 0, c);
    auto* result = new QLabel(QStringLiteral("R,МПа"), rows);
    result->setObjectName(QStringLiteral("lbRez"));
    g->addWidget(result, 0, 4);
    // For r = 2, row 2 holds stSample2, then stFmax2, stDmax2, stTime2 and stA2 in columns 1–4.
    // stA2 sits under "R,МПа".
    for (int r = 1; r <= 3; ++r) {
        const QString n = QString::number(r);
        auto* label = new QLabel(QStringLiteral("№") + n, rows);
        label->setObjectName(QStringLiteral("stSample") + n);
        g->addWidget(label, r, 0);
        int c = 1;
        for (const char* column : {"stFmax", "stDmax", "stTime", "stA"}) {
            // The joined QByteArray lives until the end of this statement, which covers the
            // makeStatic call.
            g->addWidget(makeStatic((QByteArray(column) + n.toLatin1()).constData(), rows), r, c++);
        }
    }
    // The result line spans all five columns of row 4. A monospaced face keeps its figures in
    // fixed positions.
    auto* line = new QLabel(rows);
    line->setObjectName(QStringLiteral("st12801Rez"));
    line->setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 9));
    g->addWidget(line, 4, 0, 1, 5);
    // The series results the journal stores; shown in the result line, not on their own.
    for (const char* name : {"str_R12801", "str_edef12801", "str_emod12801", "str_A12801"}) {
        // These labels are children of rows but never added to the grid, so they take no space and
        // exist only to be found by name.
        auto* hidden = new QLabel(rows);
        hidden->setObjectName(QString::fromLatin1(name));
        hidden->hide();
    }
    // Columns 1–4 share spare width equally, while the number column keeps its natural width.
    for (int c = 1; c <= 4; ++c) g->setColumnStretch(c, 1);
    return rows;
}

QGroupBox* TMainForm::buildG12801Journal(QWidget* parent) {
    auto* box = new QGroupBox(QStringLiteral(" Журнал испытаний ГОСТ 12801 "), parent);
    box->setObjectName(QStringLiteral("gbJournal12801"));
    auto* column = journalFrame(box, {"btCalc12801", "btSave12801", "Сохранить", "Сохранить в базу данных",
                                      "btPrint12801", "btExport12801", "btCurves12801"});
    // The journal pane takes the box's spare height, and the filter group below keeps its own
    // height.
    column->addWidget(journalPane(QStringLiteral("dbg12801"), station::Journal::Gost12801, box), 1);

    // The filter: each non-empty edit is the start of its field.
    auto* filters = new QGroupBox(QStringLiteral(" Фильтры "), box);
    filters->setObjectName(QStringLiteral("gbFilters"));
    auto* fg = new QGridLayout(filters);
    fg->setContentsMargins(6, 4, 6, 4);
    fg->setVerticalSpacing(2);
    const struct {
        const char* caption;
        const char* name;
        int maxLength;
    } edits[] = {{"дата", "edDate", 12}, {"дата отбора", "edSeria", 16}, {"вид испытания", "edType", 16}};
    // After the loop col equals the number of filter edits, 3. The button row below uses it as its
    // span.
    int col = 0;
    for (const auto& e : edits) {
        fg->addWidget(new QLabel(QString::fromUtf8(e.caption), filters), 0, col);
        fg->addWidget(filterEdit(e.name, e.maxLength, filters), 1, col);
        ++col;
    }
    auto* buttons = new QHBoxLayout;
    auto* showAll = makeButton(QStringLiteral("BitBtn1"), QStringLiteral("Показать все"), filters);
    showAll->setToolTip(QStringLiteral("Показать все записи..."));
    buttons->addWidget(showAll);
    buttons->addStretch(1);
    auto* erase = makeButton(QStringLiteral("BitBtn2"), QStringLiteral("удалить"), filters);
    erase->setToolTip(QStringLiteral("удалить запись в базе данных..."));
    buttons->addWidget(erase);
    // The button row sits in row 2 under all the edits, with the show-all button at the left and
    // delete at the right.
    fg->addLayout(buttons, 2, 0, 1, col);
    column->addWidget(filters);
    return box;
}

}  // namespace app
