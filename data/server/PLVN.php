<!DOCTYPE html>
<html lang="fr">
<head><meta charset="utf-8"><title>Pelvarion - mode d'emploi</title></head>
<body>
<h1>Pelvarion - mode d'emploi</h1>
<h2 id="1"><a name="1"></a>1. Salinité</h2>
<p>Densité, salinité et conductivité de l'eau de mer à partir d'une mesure et de sa température.</p>
<h2 id="2"><a name="2"></a>2. Voir Ca Mg KH</h2>
<p>Equilibre du calcium, du magnésium et de l'alcalinité ; corrections à apporter.</p>
<h2 id="3"><a name="3"></a>3. Supplémentation</h2>
<p>Doses quotidiennes de calcium, de magnésium et d'alcalinité selon la consommation du bac.</p>
<h2 id="4"><a name="4"></a>4. Log Book</h2>
<p>Journal des mesures et des interventions, avec graphiques d'évolution.</p>
<h2 id="5"><a name="5"></a>5. Epaisseur du verre</h2>
<p>Epaisseur de verre conseillée selon les dimensions du bac et le coefficient de sécurité.</p>
<h2 id="6"><a name="6"></a>6. Résistance en porte-à-faux</h2>
<p>Tenue d'un bac posé en porte-à-faux sur son meuble.</p>
<h2 id="7"><a name="7"></a>7. Pompes de remontée</h2>
<p>Choix d'une pompe de remontée selon le débit voulu et la hauteur de refoulement.</p>
<h2 id="8"><a name="8"></a>8. Surverse et descente</h2>
<p>Dimensionnement de la surverse et des descentes.</p>
<h2 id="9"><a name="9"></a>9. Débitmètre</h2>
<p>Mesure du débit d'un réacteur à calcaire au compte-gouttes.</p>
<h2 id="10"><a name="10"></a>10. Règlage RAC</h2>
<p>Réglage du réacteur à calcaire selon le KH voulu.</p>
<h2 id="11"><a name="11"></a>11. Répartition</h2>
<p>Répartition de la lumière au fond du bac selon les luminaires et leur hauteur.</p>
<h2 id="12"><a name="12"></a>12. Luxmètre</h2>
<p>Mesure d'éclairement à l'aide d'un appareil photo.</p>
<h2 id="13"><a name="13"></a>13. Spectro-Photomètre</h2>
<p>Spectre d'une source lumineuse relevé sur une photographie.</p>
<h2 id="14"><a name="14"></a>14. Analyse labo</h2>
<p>Lecture et comparaison des analyses de laboratoire (ICP-OES).</p>
<h2 id="15"><a name="15"></a>15. Combinaison de LED</h2>
<p>Puissance, flux et couleur d'une combinaison de LED.</p>
<h2 id="16"><a name="16"></a>16. Conception rampe LED</h2>
<p>Conception d'une rampe LED pour une température de couleur donnée.</p>
<h2 id="17"><a name="17"></a>17. Choix luminaire</h2>
<p>Choix d'un luminaire du catalogue selon le bac et l'éclairement visé.</p>
<h2 id="18"><a name="18"></a>18. Photomètre</h2>
<p>Lecture de tests colorimétriques à l'aide d'une photographie.</p>
<h2 id="19"><a name="19"></a>19. Balling</h2>
<p>Préparation des solutions de la méthode Balling.</p>
<h2 id="20"><a name="20"></a>20. Choix Dudidure</h2>
<p>Dimensions du bac et choix des luminaires qui lui conviennent.</p>
<h2 id="21"><a name="21"></a>21. Evaporation</h2>
<p>Estimation de l'évaporation et de la compensation en eau osmosée.</p>
<h2 id="22"><a name="22"></a>22. Spectro-CCT</h2>
<p>Température de couleur d'une source à partir de son spectre.</p>
<h2 id="23"><a name="23"></a>23. Osmoseur</h2>
<p>Rendement et rejet d'un osmoseur.</p>
</body>
</html>
