#include "core/panel.h"

#include "procedures/gost12801_setup.h"

namespace station {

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
    // GOST 10180: the first item of every list; the series is cleared at start-up.
    for (Control* list : {&p.cbGOSTtest, &p.cbGOSTshape, &p.cbGOSTsize, &p.cbGOSTvlaga, &p.cbGOSTbeton,
                          &p.cbGOSTnum}) {
        list->itemIndex = 0;
    }
    p.edGOSTmarka.text = "(марка)";
    p.edGOSTseria.text = "С1-1-1";
    return p;
}

void showDriveHint(Panel& panel, const std::string& text) {
    panel.lbDriveHint.text = text;
    panel.lbDriveHint.visible = true;
}

}  // namespace station
