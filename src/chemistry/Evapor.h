#pragma once

// Evaporation of a tank: litres lost per day from the water and air temperatures, the humidity,
// the air speed and the tank's length and width, with the curves of evaporation against the air
// temperature for six humidities. The inputs are kept in "Evaporation.par".

#include "evaporation.h"
#include "shell/tool/ToolForm.h"

class QLineEdit;
class PictureBox;

class Evapor : public ToolForm {
    Q_OBJECT
public:
    Evapor();

    QLineEdit* HumRel = nullptr;
    QLineEdit* Tair = nullptr;
    QLineEdit* Teau = nullptr;
    QLineEdit* Wind = nullptr;
    QLineEdit* Lo = nullptr;
    QLineEdit* La = nullptr;
    QLineEdit* S = nullptr;
    QLineEdit* KEvap = nullptr;
    PictureBox* Graph = nullptr;

    void HumRel_Change();
    void Teau_Change();
    void Wind_Change();
    void Tair_Change();
    void Lo_Change();
    void La_Change();
    void Calcul();
    void DrawLineGraph(double humidity);

    // The graph as it was last drawn, and how many times it was.
    const Evaporation::Layout& GraphLayout() const { return graph_; }
    int Drawings() const { return drawings_; }

    // The file is written whatever closed the window, a failure included: the keeper's inputs are
    // texts that load again without harm.
    void CloseAfterFailure() override;

protected:
    void ResetControls() override;
    bool ReadParameter(const QString& key, ListReader& in) override;
    void WriteParameters(LineWriter& out) override;
    void AfterParameters() override;

private:
    double EvaporationRate(double waterT, double airT, double humidity) const;
    double Surface() const;
    bool InputsInRange() const;
    void RangeChange(QLineEdit* box, bool inRange);
    Evaporation::Layout graph_;
    class QPainter* painter_ = nullptr;
    int drawings_ = 0;
};
