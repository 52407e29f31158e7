// The page's only link to the host: commands go out through the WebKit
// script message handler "ipc", events come back through window.__nuboEvent.

import { ListStream } from './list-stream';

interface IpcHandler {
  postMessage(message: string): Promise<unknown>;
}

type EventRoute = (name: string, payload: unknown) => void;

declare global {
  interface Window {
    webkit?: { messageHandlers?: { ipc?: IpcHandler } };
    __nuboEvent?: EventRoute;
    __nuboBridgeToken?: string;
  }
}

const BRIDGE_UNAVAILABLE = 'host bridge unavailable';

function asText(reason: unknown): string {
  if (typeof reason === 'string') return reason;
  if (reason instanceof Error) return reason.message;
  return String(reason);
}

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

interface KeptReply {
  fetch: string;
  parts: number;
  first?: string;
}

// The host's envelope for a reply it keeps: where its parts are, how many, and
// the first part's text itself.
function isKeptReply(reply: unknown): reply is KeptReply {
  if (!isRecord(reply)) return false;
  const keys = Object.keys(reply).filter((key) => key !== 'first');
  return (
    keys.length === 2 &&
    (reply.first === undefined || typeof reply.first === 'string') &&
    typeof reply.fetch === 'string' &&
    typeof reply.parts === 'number' &&
    Number.isInteger(reply.parts)
  );
}

function parseReply(cmd: string, raw: string): unknown {
  try {
    return JSON.parse(raw);
  } catch {
    throw `invalid reply from host for ${cmd}: ${raw}`;
  }
}

// One part after another: each part sent waits in the host's one line to the
// page ahead of every other answer, so the parts are asked for one at a time.
// The first part comes in the envelope, whole characters only, when the host
// sends it there. With `ahead`, the next is asked for as soon as the last has
// arrived, before `onPiece` reads it. A reply the page stops reading is let go
// at once, not left kept by the host: after a failed part, or once `onPiece`
// says it has read enough.
async function fetchReply(
  cmd: string,
  { fetch: path, parts, first }: KeptReply,
  { onPiece, ahead = false }: { onPiece?: (piece: string) => boolean | void; ahead?: boolean } = {},
): Promise<string> {
  const decoder = new TextDecoder();
  let text = '';
  let next: Promise<Uint8Array | string> = first !== undefined ? Promise.resolve(first) : fetchPart(cmd, `${path}/0`);
  for (let part = 0; part < parts; part += 1) {
    let received: Uint8Array | string;
    try {
      received = await next;
    } catch (reason) {
      letGo(path);
      throw reason;
    }
    const piece = typeof received === 'string' ? received : decoder.decode(received, { stream: true });
    text += piece;
    const more = part + 1 < parts;
    if (more && ahead) next = fetchPart(cmd, `${path}/${part + 1}`);
    const enough = onPiece?.(piece) === true;
    if (more && !ahead) {
      if (enough) {
        letGo(path);
        return text;
      }
      next = fetchPart(cmd, `${path}/${part + 1}`);
    }
  }
  const rest = decoder.decode();
  onPiece?.(rest);
  return text + rest;
}

const letGo = (path: string) => void fetch(`${path}/release`).catch(() => undefined);

async function fetchPart(cmd: string, path: string): Promise<Uint8Array> {
  try {
    const response = await fetch(path);
    // The host lets go of a reply left unread for a minute, or when newer large replies need the room.
    if (response.status === 404) {
      throw `the reply to ${cmd} was let go before it was read whole (it waited too long, or newer replies needed the room); try again`;
    }
    if (!response.ok) throw `the reply to ${cmd} could not be read: ${response.status} ${response.statusText}`;
    return new Uint8Array(await response.arrayBuffer());
  } catch (reason) {
    if (typeof reason === 'string') throw reason;
    throw `the reply to ${cmd} could not be read: ${asText(reason)}`;
  }
}

// The reply's envelope, parsed; a large reply is still where the host kept it.
async function post(cmd: string, args: Record<string, unknown>): Promise<unknown> {
  const ipc = window.webkit?.messageHandlers?.ipc;
  if (!ipc) throw BRIDGE_UNAVAILABLE;

  let raw: unknown;
  try {
    // The host answers only messages that carry the token it gave this page.
    raw = await ipc.postMessage(JSON.stringify({ cmd, args, token: window.__nuboBridgeToken }));
  } catch (reason) {
    throw asText(reason);
  }

  // The reply is the envelope's JSON text, parsed here so that object keys
  // keep the order the back end wrote them in.
  if (typeof raw !== 'string') throw `invalid reply from host for ${cmd}: ${JSON.stringify(raw) ?? String(raw)}`;
  return parseReply(cmd, raw);
}

function valueOf<T>(cmd: string, reply: unknown): T {
  if (isRecord(reply)) {
    if (Object.hasOwn(reply, 'ok')) return reply.ok as T;
    if (typeof reply.error === 'string') throw reply.error;
  }
  throw `invalid reply from host for ${cmd}: ${JSON.stringify(reply) ?? String(reply)}`;
}

function listOf<T>(cmd: string, value: unknown): T[] {
  if (!Array.isArray(value)) throw `invalid reply from host for ${cmd}: ${JSON.stringify(value) ?? String(value)}`;
  return value as T[];
}

// Rejects with the host's error text as a plain string: callers show it as is.
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  let reply = await post(cmd, args);
  // A large reply is kept by the host and fetched in parts; a list's entries are parsed while
  // the later parts are on their way.
  if (isKeptReply(reply)) {
    const list = new ListStream();
    const text = await fetchReply(cmd, reply, { onPiece: (piece) => list.feed(piece), ahead: true });
    const entries = list.finish();
    if (entries !== null) return entries as T;
    reply = parseReply(cmd, text);
  }
  return valueOf<T>(cmd, reply);
}

// The first `count` entries of a command's list. A large list is read only as
// far as they go, and the host lets the rest go at once.
export async function invokeFirst<T>(cmd: string, args: Record<string, unknown>, count: number): Promise<T[]> {
  const reply = await post(cmd, args);
  if (!isKeptReply(reply)) return listOf<T>(cmd, valueOf(cmd, reply)).slice(0, count);
  const list = new ListStream();
  const text = await fetchReply(cmd, reply, {
    onPiece: (piece) => {
      list.feed(piece);
      return list.parsed.length >= count;
    },
  });
  const entries = list.parsed.length >= count ? list.parsed : (list.finish() ?? listOf<T>(cmd, valueOf(cmd, parseReply(cmd, text))));
  return entries.slice(0, count) as T[];
}

type Entry = { handler: (payload: unknown) => void };

const listeners = new Map<string, Set<Entry>>();

const route: EventRoute = (name, payload) => {
  const entries = listeners.get(name);
  if (!entries) return;
  // Snapshot: a listener may unlisten itself or others while we deliver.
  for (const entry of [...entries]) {
    try {
      entry.handler(payload);
    } catch (error) {
      console.error(`Listener for event "${name}" failed:`, error);
    }
  }
};

function installRoute(): void {
  if (window.__nuboEvent !== route) window.__nuboEvent = route;
}

installRoute();

export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  installRoute();
  // One entry per call, so the same handler listened twice is two registrations.
  const entry: Entry = { handler: handler as (payload: unknown) => void };
  let entries = listeners.get(event);
  if (!entries) {
    entries = new Set();
    listeners.set(event, entries);
  }
  entries.add(entry);

  return () => {
    const current = listeners.get(event);
    if (!current) return;
    current.delete(entry);
    if (current.size === 0) listeners.delete(event);
  };
}
