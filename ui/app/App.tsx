export function App() {
  return (
    <main
      data-testid="app-ready"
      className="flex h-screen w-screen flex-col items-center justify-center gap-1"
    >
      <h1 className="text-xl font-semibold">Nubo</h1>
      <p>Ready</p>
    </main>
  );
}
