#pragma once

// The calcium reactor: the effluent KH a flow needs for the tank's daily alkalinity consumption, the
// flow range of the reactor's volume and grain, the smallest sound reactor, free CO2, daily CaCO3
// and CO2, the bubble rate and the acidification of the tank; "Choisir" proposes the flow and the
// reactor for a 15 °KH effluent into a 7 °KH tank. Typing only converts units and empties results;
// the two buttons compute. The inputs are kept in "KH RAC.par".

#include "reactor.h"
#include "shell/tool/ToolForm.h"

#include <array>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class PictureBox;

class KHRAC : public ToolForm {
    Q_OBJECT
public:
    KHRAC();

    // Index 1 the tank, 2 the reactor (index 0 unused).
    QLineEdit* ConsoKH = nullptr;
    QLineEdit* Consoppm = nullptr;
    QComboBox* Substrat = nullptr;
    QLineEdit* Q = nullptr;
    std::array<QLineEdit*, 3> Vol{};
    std::array<QLineEdit*, 3> KH{};
    std::array<QLineEdit*, 3> KHppm{};
    std::array<QLineEdit*, 3> KpH{};
    std::array<QLineEdit*, 3> KCO2{};
    QLineEdit* dKH = nullptr;
    QLineEdit* dKHppm = nullptr;
    QLineEdit* KConsoCaCO3 = nullptr;
    QLineEdit* KConsoCO2 = nullptr;
    QLineEdit* KDebitCO2 = nullptr;
    QLineEdit* KAcid = nullptr;
    QPushButton* Choisir = nullptr;
    QPushButton* Regler = nullptr;
    PictureBox* Graph = nullptr;

    bool Busy = false;

    void ConsoKH_Change();
    void Consoppm_Change();
    void KH_Change(int index);
    void KHppm_Change(int index);
    void KpH_Change(int index);
    void Q_Change();
    void Vol_Change(int index);
    void Substrat_Click();
    void Regler_Click();
    void Choisir_Click();
    void CO2(int index);
    void Clear();
    void DrawGraph();

    // The graph as last drawn; nothing once it is blank.
    const std::optional<Reactor::GraphLayout>& GraphShown() const { return graph_; }

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;

private:
    void Handled(const QString& procedure, const std::function<void()>& f);
    double Grain() const;
    void Message(const QString& text, int style);
    void Convert(const QString& procedure, QLineEdit* from, QLineEdit* to, QString (*text)(double));
    void ClearAndFilter(const QString& procedure, QLineEdit* box);
    bool SizingPossible(double c, double v);
    std::optional<Reactor::GraphLayout> graph_;
};
