# Sourced by the package tests: Debian's Firefox ESR, with a fresh profile that
# hands vask:// links to the system's handler without asking, clicking the
# vask:// link of a page served on a loopback address. The profile reaches no
# other address: Mozilla's services are off and every other request goes to a
# proxy on a closed loopback port.

# make_firefox_profile DIR
make_firefox_profile() {
  mkdir -p "$1"
  cat >"$1/user.js" <<'PREFS'
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.startup.page", 0);
user_pref("startup.homepage_welcome_url", "");
user_pref("startup.homepage_welcome_url.additional", "");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("browser.newtabpage.enabled", false);
user_pref("browser.newtabpage.activity-stream.feeds.system.topstories", false);
user_pref("browser.newtabpage.activity-stream.feeds.snippets", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.healthreport.uploadEnabled", false);
user_pref("toolkit.telemetry.enabled", false);
user_pref("toolkit.telemetry.unified", false);
user_pref("app.normandy.enabled", false);
user_pref("app.shield.optoutstudies.enabled", false);
user_pref("app.update.auto", false);
user_pref("extensions.update.enabled", false);
user_pref("extensions.getAddons.cache.enabled", false);
user_pref("extensions.blocklist.enabled", false);
user_pref("browser.safebrowsing.malware.enabled", false);
user_pref("browser.safebrowsing.phishing.enabled", false);
user_pref("browser.safebrowsing.downloads.enabled", false);
user_pref("browser.safebrowsing.downloads.remote.enabled", false);
user_pref("browser.safebrowsing.blockedURIs.enabled", false);
user_pref("media.gmp-manager.updateEnabled", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
user_pref("network.dns.disablePrefetch", true);
user_pref("network.prefetch-next", false);
user_pref("network.http.speculative-parallel-limit", 0);
user_pref("network.trr.mode", 5);
user_pref("security.OCSP.enabled", 0);
user_pref("services.settings.server", "http://127.0.0.1:9/");
user_pref("dom.push.enabled", false);
user_pref("identity.fxaccounts.enabled", false);
user_pref("network.proxy.type", 1);
user_pref("network.proxy.http", "127.0.0.1");
user_pref("network.proxy.http_port", 9);
user_pref("network.proxy.ssl", "127.0.0.1");
user_pref("network.proxy.ssl_port", 9);
user_pref("network.proxy.no_proxies_on", "127.0.0.0/8");
user_pref("network.proxy.socks_remote_dns", true);
user_pref("network.protocol-handler.external.vask", true);
user_pref("network.protocol-handler.warn-external.vask", false);
user_pref("network.protocol-handler.expose.vask", false);
user_pref("security.external_protocol_requires_permission", false);
PREFS
  # vask:// goes to the system's handler (action 4), without a question.
  echo '{"defaultHandlersVersion":{},"mimeTypes":{},"schemes":{"vask":{"action":4,"ask":false}}}' >"$1/handlers.json"
}

# serve_link_page ADDRESS DIR LINK: a page whose one link, LINK, fills the
# window, served on ADDRESS:8080 from DIR; sets page_pid.
serve_link_page() {
  mkdir -p "$2"
  cat >"$2/study.html" <<PAGE
<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>vask study page</title>
<style>a { position: fixed; inset: 0; font-size: 48px; }</style></head>
<body><a id="study" href="${3//&/&amp;}">Open the study</a></body></html>
PAGE
  php -S "$1:8080" -t "$2" >"$2/../page-server.log" 2>&1 &
  page_pid=$!
  wait_for_port "$1" 8080 "$page_pid" && return 0
  cat "$2/../page-server.log" >&2
  echo "the page server did not start on $1:8080" >&2
  return 1
}

# click_link_in_firefox PROFILE URL: starts Firefox on URL and clicks the
# middle of its window once the page is shown; sets firefox_pgid.
click_link_in_firefox() {
  local window= attempt
  for attempt in 1 2; do
    MOZ_CRASHREPORTER_DISABLE=1 setsid firefox-esr --no-remote --profile "$1" --new-instance "$2" \
      >"$1/firefox.log" 2>&1 &
    firefox_pgid=$!
    for _ in $(seq 900); do
      window=$(xdotool search --onlyvisible --name 'vask study page' 2>/dev/null | head -1)
      [ -n "$window" ] && break 2
      grep -q 'cannot open display' "$1/firefox.log" 2>/dev/null && break
      sleep 0.1
    done
    # No page. On a loaded machine Firefox has said once that it could not
    # open a display that answers: then it is started once more.
    echo "Firefox did not show the page; its log:" >&2
    cat "$1/firefox.log" >&2
    echo "the display: $(xdpyinfo 2>&1 | head -2 | tr '\n' ' ')" >&2
    [ "$attempt" = 1 ] && grep -q 'cannot open display' "$1/firefox.log" && xdpyinfo >/dev/null 2>&1 || return 1
  done
  [ -n "$window" ] || return 1
  sleep 1  # the page's first paint
  xdotool mousemove --window "$window" 400 300 click 1
}

# close_firefox: ends the Firefox started by click_link_in_firefox, with its
# content processes (its own process group).
close_firefox() {
  [ -n "${firefox_pgid:-}" ] || return 0
  local pid
  # The group is this test's only while a process of it carries the mark.
  for pid in $(pgrep -g "$firefox_pgid"); do ours "$pid" && { kill -- "-$firefox_pgid" 2>/dev/null; break; }; done
  for _ in $(seq 50); do ours "$firefox_pgid" || break; sleep 0.1; done
  for pid in $(pgrep -g "$firefox_pgid"); do kill_ours -KILL "$pid"; done
  firefox_pgid=
}
