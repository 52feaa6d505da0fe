// A link clicked with Ctrl+Alt held goes to Vantrel instead of the browser, whatever the
// browser would have done with it.
"use strict";
(() => {
  const api = globalThis.browser ?? globalThis.chrome;
  document.addEventListener(
    "click",
    (event) => {
      // A page can dispatch clicks of its own with any keys "held": only the user's count.
      if (!event.isTrusted || !event.ctrlKey || !event.altKey || event.button !== 0) return;
      const link = event.target instanceof Element ? event.target.closest("a[href]") : null;
      if (!link) return;
      event.preventDefault();
      event.stopPropagation();
      api.runtime.sendMessage({
        type: "click",
        url: link.href,
        text: (link.textContent || "").trim(),
        referer: location.href,
      });
    },
    true,
  );
})();
