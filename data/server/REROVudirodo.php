<!DOCTYPE html>
<html lang="fr">
<head><meta charset="utf-8"><title>Pelvarion - historique des versions</title></head>
<body>
<h1>Pelvarion - historique des versions</h1>
<h2>240502</h2>
<ul>
<li>Première version servie par le serveur local.</li>
<li>La mise à jour se fait à la main : téléchargez la nouvelle version puis remplacez l'ancienne.</li>
</ul>
</body>
</html>
