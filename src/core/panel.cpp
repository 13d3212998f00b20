#include "core/panel.h"

namespace station {

namespace {

// The GOST 12801 tab before its first Accept.
void initGost12801Panel(Panel& p) {
    p.cbType12801.items.clear();
    for (std::string_view name : kGost12801KindNames) p.cbType12801.items.emplace_back(name);
    p.cbType12801.itemIndex = -1;
    p.stSampleForm.text = "цилиндр";
    p.cbSampleT.items = {"0", "+20", "+50"};
    p.cbSampleT.itemIndex = 0;
    p.edPointLen.text = "100";
    p.edPointLen.enabled = false;
    for (Control* c : {&p.stSQR12801, &p.stD12801, &p.stH12801, &p.stB12801}) c->text = "000";
    for (Control* c : {&p.ed12801MixType, &p.ed12801MixMark, &p.ed12801Seria}) c->text = "(...)";
    p.gbG12801set.text = " Исходные данные ";
    p.lbRez.text = "R,МПа";
    p.btG12801new.text = "Принять";
    p.btG12801clear.text = "Сброс";
    p.btG12801clear.enabled = false;
    for (Control* c : {&p.stFmax1, &p.stFmax2, &p.stFmax3, &p.stDmax1, &p.stDmax2, &p.stDmax3, &p.stTime1,
                       &p.stTime2, &p.stTime3, &p.stA1, &p.stA2, &p.stA3}) {
        c->text = "0";
    }
    for (Control* c : {&p.str_R12801, &p.str_edef12801, &p.str_emod12801, &p.str_A12801}) {
        c->text = "-";
        c->visible = false;
    }
    p.st12801Rez.visible = false;
}

}  // namespace


Panel initialPanel() {
    Panel p;
    p.btBack.down = true;
    p.btLoopF.down = true;
    p.bt1X.down = true;
    p.mnNormalMode.down = true;
    p.mnZ1.down = true;
    p.edAUTOSTOPLen.text = "50";
    p.edAUTOSTOP.colour = Colour::White;
    p.edAUTOSTOPLen.colour = Colour::White;
    p.stHandSpeed.text = "0,0";
    p.bt10X.text = "10x";
    p.bt1X.text = "1x";
    p.bt01X.text = "0,1x";
    p.lbLinEN.text = "лин.";
    p.lbLinEN.visible = false;
    p.lbCycle.visible = false;
    p.lbOff.visible = false;
    p.lbDriveHint.visible = false;
    p.lbSimpleTime.visible = false;
    p.ForceWrn.colour = Colour::Lime;
    for (Control* lamp : {&p.ledRun, &p.ledStop, &p.ledBack, &p.stBreak, &p.stEndTest, &p.stLimit,
                          &p.stZeroState}) {
        lamp->colour = Colour::Silver;
    }
    p.stBreak.text = "образец разрушен";
    p.stEndTest.text = "испытание завершено";
    p.stLimit.text = "регулятор >> предел";
    p.stZeroState.text = ">>> ИСХОДНОЕ<<<";
    p.tabFree.down = true;  // the tab shown first
    p.PanelGostResult.visible = false;
    p.PanelGOST12801.visible = false;

    // Free loading: the simple programme is chosen, nothing is accepted yet.
    p.btFREEsimple.down = true;
    p.edFreeSimpleSetForce.text = "100";
    p.edFreeSimpleSetSpeed.text = "5";
    p.edFreeSimpleTime.text = "1";
    p.edFreeCycleSetForceMin.text = "10";
    p.edFreeCycleSetForceMax.text = "100";
    p.edFreeCycleCount.text = "5";
    p.edFreeCycleSetSpeed.text = "5";
    p.edFreeCyclePauseTime.text = "0";
    p.edFreeCyclePauseTime.enabled = false;
    p.checkFreeCyclePauseEn.enabled = false;
    p.edFREEsize.text = "10";
    p.edFREEmarka.text = "(...)";
    p.btFREEclear.enabled = false;
    p.btSaveToFile.enabled = false;  // enabled by a return on the free-loading tab
    p.btPrintFile.enabled = false;   // enabled by a results file saved or opened

    // Chart: force against time is the view chosen at start.
    p.btFT.down = true;
    p.stX.text = "X=999";
    p.stY.text = "Y=2000";

    // Journals: a series is written once it has been calculated; protocols print the
    // record under a view's cursor.
    p.btGOSTcalculate.enabled = false;
    p.btGOSTWrite.enabled = false;
    p.btCalc12801.enabled = false;
    p.btSave12801.enabled = false;

    p.edGOSTmassa.text = "500";
    initGost12801Panel(p);
    p.edGOSTdate.text = "01/01/2006";
    // GOST 10180: the lists' items, the first of each chosen; the series is cleared at
    // start-up.
    const auto fill = [](Control& list, const auto& items) {
        list.items.assign(items.begin(), items.end());
        list.itemIndex = 0;
    };
    fill(p.cbGOSTtest, gost10180::kTestKinds);
    fill(p.cbGOSTshape, gost10180::kShapes);
    fill(p.cbGOSTsize, gost10180::kSizes);
    fill(p.cbGOSTvlaga, gost10180::kMoistures);
    fill(p.cbGOSTbeton, gost10180::kConcretes);
    fill(p.cbGOSTnum, gost10180::kCounts);
    p.edGOSTmarka.text = "(марка)";
    p.edGOSTseria.text = "С1-1-1";
    return p;
}

void showDriveHint(Panel& panel, const std::string& text) {
    panel.lbDriveHint.text = text;
    panel.lbDriveHint.visible = true;
}

}  // namespace station
