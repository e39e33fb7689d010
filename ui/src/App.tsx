export default function App() {
  return (
    <main className="hero min-h-screen bg-base-200 text-base-content">
      <div className="hero-content text-center">
        <div>
          <h1 className="text-5xl font-bold tracking-tight">Vellumbird</h1>
          <p className="mt-3 text-base-content/70">本地优先的桌面翻译器</p>
        </div>
      </div>
    </main>
  );
}
