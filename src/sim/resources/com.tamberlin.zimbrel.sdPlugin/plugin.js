// The zimbrel Stream Deck plug-in: a key press sends "RUN <the key's title>" to the daemon's
// control socket, one request line per connection, and shows an alert unless it answers OK.
const net = require("net");
const os = require("os");
const path = require("path");

const socketPath = path.join(os.homedir(), "Library/Application Support/zimbrel/zimbrel.sock");

function run(name, done) {
  let reply = "";
  const client = net.createConnection(socketPath, () => client.end(`RUN ${name}\n`));
  client.on("data", (chunk) => (reply += chunk));
  client.on("close", () => done(reply === "OK\n"));
  client.on("error", () => done(false));
}

// Stream Deck starts the plug-in with: -port P -pluginUUID U -registerEvent E -info I
const args = {};
for (let i = 2; i + 1 < process.argv.length; i += 2) args[process.argv[i].replace(/^-/, "")] = process.argv[i + 1];
const ws = new WebSocket(`ws://127.0.0.1:${args.port}`);
ws.onopen = () => ws.send(JSON.stringify({event: args.registerEvent, uuid: args.pluginUUID}));
ws.onmessage = (message) => {
  const event = JSON.parse(message.data);
  if (event.event !== "keyDown") return;
  const name = (event.payload.settings && event.payload.settings.title) || "";
  run(name, (ok) => ok || ws.send(JSON.stringify({event: "showAlert", context: event.context})));
};
