#!/usr/bin/env python3
"""Reads the live page from a running headless Chromium over its debugging port.

usage: page-in-browser.py DEBUG_PORT URL_PART SCREENSHOT.png  (the DOM goes to stdout)

Waits until the page's script has filled its channel table (at most 20 s),
then prints the document and saves a screenshot. Chromium's own --dump-dom
and --screenshot wait for the network to fall idle, which a page holding an
event stream open never does.
"""
import base64
import json
import sys
import time
import urllib.request

import websocket  # Debian's python3-websocket


def find_page(port, url_part):
    for _ in range(100):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json") as answer:
                for page in json.load(answer):
                    if page.get("type") == "page" and url_part in page.get("url", ""):
                        return page
        except OSError:
            pass
        time.sleep(0.2)
    sys.exit(f"no page with {url_part} in the browser on port {port}")


def main():
    port, url_part, screenshot = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    page = find_page(port, url_part)
    socket = websocket.create_connection(page["webSocketDebuggerUrl"], suppress_origin=True)
    calls = iter(range(1, 1 << 30))

    def call(method, **params):
        number = next(calls)
        socket.send(json.dumps({"id": number, "method": method, "params": params}))
        while True:
            message = json.loads(socket.recv())
            if message.get("id") == number:
                return message.get("result", {})

    def evaluate(expression):
        result = call("Runtime.evaluate", expression=expression, returnByValue=True)
        return result.get("result", {}).get("value")

    deadline = time.time() + 20
    while (evaluate("document.querySelectorAll('#channels tbody tr').length") or 0) < 1:
        if time.time() > deadline:
            break
        time.sleep(0.5)
    time.sleep(2)  # a few more samples for the chart
    html = evaluate("document.documentElement.outerHTML") or ""
    shot = call("Page.captureScreenshot", format="png")
    with open(screenshot, "wb") as out:
        out.write(base64.b64decode(shot.get("data", "")))
    sys.stdout.write(html)


if __name__ == "__main__":
    main()
