// Stands in for api/host in page tests: records every call with its exact
// argument object and answers or rejects each command as the test says.

export interface Call {
  cmd: string;
  args: Record<string, unknown>;
}

type Answer = (args: Record<string, unknown>) => unknown;

export const calls: Call[] = [];
const answers = new Map<string, Answer>();
const listeners = new Map<string, Set<(payload: unknown) => void>>();

export function resetHost(): void {
  calls.length = 0;
  answers.clear();
  listeners.clear();
}

export function answer(cmd: string, value: unknown): void {
  answers.set(cmd, () => value);
}

export function answerWith(cmd: string, respond: Answer): void {
  answers.set(cmd, respond);
}

export function rejectWith(cmd: string, text: string): void {
  answers.set(cmd, () => Promise.reject(text));
}

// Keeps the next calls of a command pending until the test settles them.
export function hold(cmd: string) {
  const pending: Array<{ resolve: (value: unknown) => void; reject: (text: string) => void }> = [];
  answers.set(
    cmd,
    () =>
      new Promise((resolve, reject) => {
        pending.push({ resolve, reject });
      }),
  );
  return pending;
}

export const callsOf = (cmd: string) => calls.filter((call) => call.cmd === cmd);
export const commandNames = () => calls.map((call) => call.cmd);

export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  calls.push({ cmd, args });
  const respond = answers.get(cmd);
  // Like the real dispatcher for a name it does not know.
  if (!respond) throw `Command ${cmd} not found`;
  return (await respond(args)) as T;
}

// Records the call as invoke does; the answer is the list, cut to its first entries.
export async function invokeFirst<T>(cmd: string, args: Record<string, unknown>, count: number): Promise<T[]> {
  const list = await invoke<T[]>(cmd, args);
  return Array.isArray(list) ? list.slice(0, count) : list;
}

export function listen<T>(event: string, handler: (payload: T) => void): () => void {
  const entry = handler as (payload: unknown) => void;
  let set = listeners.get(event);
  if (!set) {
    set = new Set();
    listeners.set(event, set);
  }
  set.add(entry);
  return () => set.delete(entry);
}

export function emit(event: string, payload: unknown): void {
  for (const handler of [...(listeners.get(event) ?? [])]) handler(payload);
}
