// Vantrel's browser side: two menu entries, a toolbar button and the catching of downloads.
// It decides nothing itself: every link goes to the native-messaging host, which reads
// Vantrel's settings and says whether the link is taken.
"use strict";

const api = globalThis.browser ?? globalThis.chrome;
const HOST = "com.corvano.vantrel";
const MENU_LINK = "vantrel-link";
const MENU_ALL = "vantrel-all";

function ask(message) {
  return api.runtime.sendNativeMessage(HOST, message);
}

// Says on the toolbar button what became of the last link or download.
function report(text, ok) {
  api.action.setBadgeBackgroundColor({ color: ok ? "#2a7d2a" : "#b3261e" });
  api.action.setBadgeText({ text: ok ? "\u2713" : "!" });
  api.action.setTitle({ title: text });
  setTimeout(() => api.action.setBadgeText({ text: "" }), 5000);
}

async function send(message) {
  try {
    const answer = await ask(message);
    if (!answer || !answer.ok) report("Vantrel: " + ((answer && answer.error) || "no answer"), false);
    else if (answer.caught === false) report("Kept by the browser: " + answer.reason, true);
    else report("Sent to Vantrel", true);
    return answer;
  } catch (error) {
    report("Vantrel cannot be reached: " + error.message, false);
    return null;
  }
}

async function buildMenus() {
  let settings = { ok: false };
  try {
    settings = await ask({ type: "settings" });
  } catch (error) {
    // Without the host the entries still show; using one says what is wrong.
  }
  await api.contextMenus.removeAll();
  if (settings.ok && !settings.showMenu) return;
  api.contextMenus.create({
    id: MENU_LINK,
    title: settings.linkMenu || "+ Vantrel: download this file",
    contexts: ["link", "image"],
  });
  api.contextMenus.create({
    id: MENU_ALL,
    title: settings.allMenu || "+ Vantrel: download all files",
    contexts: ["page", "selection"],
  });
}

// Runs in the page: the links of the selection, or of the whole page without one.
function collectLinks() {
  const selection = getSelection();
  const inSelection = (node) => {
    for (let i = 0; i < selection.rangeCount; ++i)
      if (selection.getRangeAt(i).intersectsNode(node)) return true;
    return false;
  };
  const useSelection = selection && !selection.isCollapsed;
  const links = [];
  for (const a of document.querySelectorAll("a[href], area[href]")) {
    if (useSelection && !inSelection(a)) continue;
    links.push({ url: a.href, text: (a.textContent || a.getAttribute("alt") || "").trim() });
  }
  for (const img of document.querySelectorAll("img[src]")) {
    if (useSelection && !inSelection(img)) continue;
    links.push({ url: img.src, text: (img.alt || "").trim() });
  }
  return links;
}

async function sendAllLinks(tab) {
  const results = await api.scripting.executeScript({
    target: { tabId: tab.id, allFrames: true },
    func: collectLinks,
  });
  const links = results.flatMap((result) => result.result || []);
  return send({ type: "links", referer: tab.url, links });
}

async function cookiesOf(url, incognito) {
  if (incognito || !api.cookies) return "";
  try {
    const cookies = await api.cookies.getAll({ url });
    return cookies.map((c) => c.name + "=" + c.value).join("; ");
  } catch (error) {
    return "";
  }
}

// Asks the host about a download the browser started; true when Vantrel took it.
async function offerDownload(item) {
  const url = item.finalUrl || item.url;
  const answer = await send({
    type: "download",
    url,
    referer: item.referrer || "",
    fileName: (item.filename || "").split(/[\\/]/).pop(),
    fileSize: item.totalBytes > 0 ? item.totalBytes : item.fileSize > 0 ? item.fileSize : -1,
    incognito: !!item.incognito,
    cookie: /^(https?|ftp):/i.test(url) ? await cookiesOf(url, item.incognito) : "",
    userAgent: navigator.userAgent,
  });
  return !!(answer && answer.ok && answer.caught);
}

async function takeOver(item) {
  try {
    await api.downloads.cancel(item.id);
    await api.downloads.erase({ id: item.id });
  } catch (error) {
    // The download may have ended meanwhile; it stays in the browser's list then.
  }
}

api.runtime.onInstalled.addListener(buildMenus);
api.runtime.onStartup.addListener(buildMenus);

function onMenuClicked(info, tab) {
  if (info.menuItemId === MENU_LINK) {
    return send({
      type: "link",
      url: info.linkUrl || info.srcUrl || "",
      text: info.linkText || info.selectionText || "",
      referer: info.frameUrl || info.pageUrl || "",
    });
  } else if (info.menuItemId === MENU_ALL && tab) {
    return sendAllLinks(tab);
  }
  return null;
}

api.contextMenus.onClicked.addListener(onMenuClicked);

api.action.onClicked.addListener((tab) => sendAllLinks(tab));

// The content script runs inside pages: only the fields of a click are passed on, as strings.
api.runtime.onMessage.addListener((message, sender) => {
  if (sender.id !== api.runtime.id || !sender.tab || !message || message.type !== "click") return;
  send({
    type: "click",
    url: String(message.url || ""),
    text: String(message.text || ""),
    referer: String(message.referer || ""),
  });
});

if (api.downloads.onDeterminingFilename) {
  // Chromium holds the download until a name is suggested: nothing is written meanwhile.
  api.downloads.onDeterminingFilename.addListener((item, suggest) => {
    if (item.byExtensionId === api.runtime.id) {
      suggest();
      return;
    }
    offerDownload(item).then((caught) => {
      if (caught) takeOver(item);
      else suggest();
    });
    return true;
  });
} else {
  api.downloads.onCreated.addListener(async (item) => {
    if (item.byExtensionId === api.runtime.id || item.state !== "in_progress") return;
    try {
      await api.downloads.pause(item.id);
    } catch (error) {
      return;  // too late: it has ended
    }
    if (await offerDownload(item)) takeOver(item);
    else api.downloads.resume(item.id);
  });
}
