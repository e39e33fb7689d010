import { AppShell } from "./shell/AppShell";

export default function App() {
  return <AppShell />;
}
