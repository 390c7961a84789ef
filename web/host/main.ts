// Entry script of the main window. For now it only prepares the page root;
// the host bridge and the App mount here as they arrive.
const root = document.getElementById('root');
if (root) root.replaceChildren();
